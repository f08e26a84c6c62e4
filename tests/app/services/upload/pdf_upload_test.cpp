// A picked PDF goes up as itself with the page count its sheet showed: the import the dashboard's PDF entry calls,
// the upload runner and the transfer, against the fake upload server.

#include "tests/app/services/upload/upload_runner_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace tavoni {
namespace {

// A PDF of three empty A4 pages, as small as one can be.
QByteArray threePagePdf()
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const QByteArrayList objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
    };
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The xref table needs the byte offset of each object, so it is taken before the object is
        // appended. The header line is nine bytes long, so object 1 starts at 9.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    // Five objects give six entries, because number 0 is the head of the free list that the format
    // requires.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // An entry is exactly 20 bytes with its line end: offset 9 becomes 0000000009, and the space
    // before the newline counts towards that length.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

using PdfUploadTest = test::UploadRunnerTest;

TEST_F(PdfUploadTest, aPickedPdfIsUploadedUnderItsNameWithItsPageCount)
{
    QTemporaryDir picked;
    const QString path = picked.filePath(QStringLiteral("세포 생물학.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(threePagePdf()) > 0);
    // Closing flushes the buffered bytes, so the import finds the complete PDF on disk.
    file.close();

    // The page count is handed in by the caller, as the last argument, and agrees with /Count in
    // the PDF.
    const MediaUploadJobEntity imported = test::await(importer.importExternalFile(std::nullopt,
        QStringLiteral("세포 생물학.pdf"), owner, MediaJobSourceKind::PickedFile, path, QStringLiteral("세포"), 3));
    // The import returns a job, and waking the coordinator for its owner gets that job uploaded.
    // The row is read again afterwards because the imported entity is a copy from before the
    // upload.
    test::await(coordinator.wake(owner));

    const MediaUploadJobEntity sent = row(imported.mediaJobId);
    ASSERT_EQ(sent.uploadState.value(), u"completed") << sent.lastError.value_or(QString()).toStdString();
    const std::vector<fakebackend::FakeUploadAttempt> attempts = routes.attempts(signedIn.user);
    ASSERT_EQ(attempts.size(), 1u);
    const QJsonObject intake = QJsonDocument::fromJson(QByteArray::fromStdString(attempts[0].intakeJson)).object();
    EXPECT_EQ(intake.value("filename").toString(), u"세포 생물학.pdf");
    EXPECT_EQ(intake.value("content_type").toString(), u"application/pdf");
    EXPECT_EQ(intake.value("page_count").toInt(), 3);

    // Looking the task up in the fake server's library checks what the server kept, not just what
    // the intake request said.
    const std::optional<fakebackend::FakeTask> task
        = signedIn.library.task(signedIn.user, sent.serverTaskId.value_or(QString()).toStdString());
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->status, "queued");
    EXPECT_EQ(task->pageCount, 3);
}

} // namespace
} // namespace tavoni
