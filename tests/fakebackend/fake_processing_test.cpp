/*
 * Runs the fake backend over HTTP and checks what it answers, partly through the app's own
 * parsers. The fixture starts a backend with a ten second processing time and signs in; a test
 * then sends a file or a video link, sets the clock with `at` and reads the lecture back. Nothing
 * waits for real processing time, since each read works the state out from that clock. The
 * recordings come from the ffmpeg program, so the tests using `toneAac` need it installed.
 */
#include "app/core/list_parse_ledger.h"
#include "app/models/book/book_chapter_body.h"
#include "app/models/book/book_manifest.h"
#include "app/models/book/book_overview.h"
#include "app/models/lecture_from_server_task.h"
#include "app/models/notes/core_box.h"
#include "app/models/notes/major.h"
#include "app/models/notes/study_check_parse.h"
#include "app/models/script_segment.h"
#include "platform/http/client.h"
#include "tests/fakebackend/fake_composition.h"
#include "tests/fakebackend/processed_lecture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace tavoni::fakebackend {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// An answer as it came over HTTP. A body that is not a JSON object reads as an empty one, so a
// failed request shows up as missing values in the checks after it.
struct Answer
{
    int status = 0;
    QByteArray bytes;

    QJsonObject json() const { return QJsonDocument::fromJson(bytes).object(); }
};

/// A sine tone of `seconds` as raw AAC frames, the form the app's recordings are uploaded in.
QByteArray toneAac(const QTemporaryDir &folder, int seconds)
{
    const QString path = folder.filePath(QStringLiteral("tone%1.aac").arg(seconds));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:a", "aac", "-f", "adts", path });
    // False also when ffmpeg cannot be started, so a machine without it gets an empty recording
    // rather than a crash.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A PDF whose pages are filled with the colours given, one page each.
QByteArray colouredPdf(const QList<QColor> &pages)
{
    QByteArray pdf;
    QBuffer out(&pdf);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(QPageSize::A5));
    // At 72 dots an inch a unit is one point, which makes an A5 page the 420 by 595 units filled
    // below.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        // The painter opens on a first page already, so only the later colours need a new one;
        // otherwise the page count would be one too high.
        if (page > 0)
            writer.newPage();
        painter.fillRect(QRect(0, 0, 420, 595), pages[page]);
    }
    // The end of the PDF is written only when painting ends, so this has to come before the bytes
    // are returned.
    painter.end();
    return pdf;
}

// The whole fake backend on a clock the test sets, signed in as the demo account.
class ProcessingTest : public ::testing::Test
{
protected:
    // Gives 2 s queued and then ten steps of 800 ms, the numbers the times in the tests are built
    // on.
    static constexpr milliseconds processingTime = 10s;

    void SetUp() override { start(processingTime); }

    void TearDown() override
    {
        if (fake)
            fake->backend.stop();
    }

    // Starts a backend with the given processing time and signs in. A test may call it again to
    // replace the one from `SetUp`, which also renews `user` and `token`.
    void start(milliseconds processing)
    {
        // The old backend goes first; the assignment alone would build the new one while the old
        // was still there.
        fake.reset();
        fake = std::make_unique<FakeComposition>(FakeCompositionOptions {
            .processingTime = processing,
            .processingClock = [this] { return milliseconds(now.load()); },
            .onProcessed =
                [this](const FakeTask &task) {
                    // Called on a server thread while the test thread may be reading `ends`.
                    std::lock_guard lock(endsMutex);
                    ends.push_back(task.status);
                },
        });
        fake->backend.start();
        // The backend must be running before the sign-in below, and the sign-in goes without a
        // bearer because there is no token yet.
        user = fake->auth.demoUser().id;
        const Answer signedIn
            = send("POST", QString::fromStdString(fake->auth.baseUrl() + "/token?grant_type=password"),
                QJsonDocument(QJsonObject { { "email", QString::fromStdString(fake->auth.demoUser().email) },
                                  { "password", QString::fromStdString(fake->auth.demoUser().password) } })
                    .toJson(),
                false);
        token = signedIn.json().value("access_token").toString().toUtf8();
        // Failing here during `SetUp` keeps the test body from running without a session.
        ASSERT_FALSE(token.isEmpty());
    }

    // Sets the time itself and adds nothing to it: `at(processingTime * 2)` is 20 s on the clock,
    // whatever it showed before.
    void at(milliseconds time) { now = time.count(); }

    // Sends one request and waits for its answer. The content type "application/octet-stream"
    // marks an upload chunk, which also carries the hash of its body.
    Answer send(const QByteArray &method, const QString &path, const QByteArray &body = {}, bool bearer = true,
        const QByteArray &contentType = "application/json")
    {
        // Static, so the request ids go on counting from one test to the next; the third is
        // "000000000003".
        static int sent = 0;
        // Resolving lets `path` be a path on this backend or a full address, such as the
        // sign-in's, which is left as it is.
        QNetworkRequest request(QUrl(QString::fromStdString(fake->backend.baseUrl())).resolved(QUrl(path)));
        if (bearer) {
            request.setRawHeader("Authorization", "Bearer " + token);
            request.setRawHeader("X-Request-ID", QByteArray::number(++sent, 16).rightJustified(12, '0'));
        }
        if (!body.isEmpty())
            request.setRawHeader("Content-Type", contentType);
        if (contentType == "application/octet-stream")
            request.setRawHeader("X-Chunk-SHA256", QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        std::unique_ptr<QNetworkReply> reply(http::threadNetworkManager().sendCustomRequest(request, method, body));
        // The reply finishes from within the event loop, so connecting before `exec` cannot miss
        // the signal.
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Without an HTTP answer the attribute is empty and the status reads 0.
        return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
    }

    // Also what moves a lecture on: the schedule has no timer, so an end is reached, and told,
    // only on a read like this.
    QJsonObject task(const QString &id) { return send("GET", "/api/v1/tasks/" + id).json(); }

    /// Sends `file` as one chunk and reads the attempt until it commits; the new lecture's id.
    QString upload(const QByteArray &file, const char *filename, const char *contentType, QJsonObject extra = {})
    {
        // Counting `uploads` up gives each upload an attempt id of its own within the test, "pa_1"
        // and then "pa_2".
        QJsonObject intake { { "filename", filename }, { "file_size", double(file.size()) },
            { "content_type", contentType },
            { "file_hash", QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex()) },
            { "processing_attempt_id", QStringLiteral("pa_%1").arg(++uploads) } };
        // Inserted last, so a field in `extra` also replaces one of the same name above.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            intake.insert(it.key(), it.value());
        const QJsonObject opened = send("POST", "/api/v1/upload/init", QJsonDocument(intake).toJson()).json();
        const QString uploadId = opened.value("upload_id").toString();
        // The whole file goes as chunk 0, so its chunk hash equals the file hash in the intake.
        EXPECT_EQ(send("PUT", "/api/v1/upload/" + uploadId + "/0", file, true, "application/octet-stream").status, 200);
        const QString attempt = "/api/v1/upload/attempts/" + intake.value("processing_attempt_id").toString();
        // Bounded, so an upload that never commits fails the test instead of hanging it.
        for (int read = 0; read < 5; ++read) {
            const QJsonObject answer = send("GET", attempt).json();
            if (answer.value("transfer_committed").toBool())
                return answer.value("task_id").toString();
        }
        ADD_FAILURE() << "the upload never committed";
        return {};
    }

    // A copy made under the lock, so the caller can compare it while server threads may still add
    // to the list.
    std::vector<std::string> processedEnds()
    {
        std::lock_guard lock(endsMutex);
        return ends;
    }

    // Milliseconds on the schedule's clock. Atomic because the test sets it while server threads
    // read it.
    std::atomic<long long> now { 0 };
    std::mutex endsMutex;
    std::vector<std::string> ends;
    // Declared after the clock, the mutex and the list its callbacks use, so it is destroyed
    // before them.
    std::unique_ptr<FakeComposition> fake;
    std::string user;
    QByteArray token;
    int uploads = 0;
    QTemporaryDir folder;
};

TEST_F(ProcessingTest, AnUploadIsQueuedThenProcessedInTenthsThenCompletedAsTheClockMoves)
{
    const QString id = upload(toneAac(folder, 23), "recording.aac", "audio/aac", { { "is_recording", true } });
    ASSERT_FALSE(id.isEmpty());

    // The times sit on both sides of the edges: 1999 and 2000 ms for the end of the queue, 2799
    // and 2800 ms for the first step. In between, 6000 ms is 4000 * 10 / 8000, so step 5, progress
    // 0.5 and epoch 2 + 5 = 7.
    const struct
    {
        milliseconds time;
        const char *status;
        double progress;
        int epoch;
    } cases[] = {
        { 0ms, "queued", 0, 1 },
        { 1999ms, "queued", 0, 1 },
        { 2000ms, "processing", 0, 2 },
        { 2799ms, "processing", 0, 2 },
        { 2800ms, "processing", 0.1, 3 },
        { 6000ms, "processing", 0.5, 7 },
        { 9999ms, "processing", 0.9, 11 },
        { 10000ms, "completed", 1, 12 },
        { 60000ms, "completed", 1, 12 },
    };
    // Starts empty and with epoch 0, so the first row counts as a step and its stamp only has to
    // be more than nothing.
    QString lastProgressAt;
    int lastEpoch = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time.count());
        at(c.time);
        const QJsonObject shown = task(id);
        EXPECT_EQ(shown.value("status").toString(), c.status);
        EXPECT_DOUBLE_EQ(shown.value("progress").toDouble(), c.progress);
        EXPECT_EQ(shown.value("progress_epoch").toInt(), c.epoch);
        const QString progressAt = shown.value("last_progress_at").toString();
        EXPECT_FALSE(progressAt.isEmpty());
        if (c.epoch == lastEpoch)
            EXPECT_EQ(progressAt, lastProgressAt) << "the stamp moves only with a step";
        else
            EXPECT_GT(progressAt, lastProgressAt) << "each step moves the stamp on";
        // The same answer through the app's own reader, which must find a completion time and a
        // gist on the completed rows only.
        const Lecture read = lectureFromServerTask(shown.toVariantMap());
        EXPECT_EQ(read.processProgress, c.progress);
        EXPECT_EQ(read.progressEpoch, c.epoch);
        EXPECT_TRUE(read.lastProgressAt);
        EXPECT_EQ(read.completedAt.has_value(), c.status == std::string("completed"));
        EXPECT_EQ(read.listGist.has_value(), c.status == std::string("completed"));
        lastProgressAt = progressAt;
        lastEpoch = c.epoch;
    }
    // The last two rows both read a completed lecture, yet the end is told on the first alone.
    EXPECT_EQ(processedEnds(), std::vector<std::string> { "completed" }) << "told once, however often it is read";
}

TEST_F(ProcessingTest, ACompletedRecordingIsStudiedOverItsMeasuredLengthAndPlaysItsOwnUpload)
{
    const QByteArray recording = toneAac(folder, 23);
    const QString id = upload(recording, "recording.aac", "audio/aac", { { "file_duration_seconds", 23.0 } });
    // The newest attempt, which holds the length measured from the file apart from the one claimed
    // in the intake.
    const std::optional<FakeUploadAttempt> attempt = fake->uploads.attempts(user).back();
    ASSERT_TRUE(attempt->measuredSeconds);
    EXPECT_NEAR(*attempt->measuredSeconds, 23, 0.1);
    EXPECT_NE(attempt->intakeJson.find("\"file_duration_seconds\":23"), std::string::npos) << "kept beside it";
    at(processingTime);
    ASSERT_EQ(task(id).value("status").toString(), "completed");

    const QVariantMap result = send("GET", "/api/v1/tasks/" + id + "/result").json().toVariantMap();
    // Gathers what the readers drop, so it is checked only after the script, the sections and the
    // boxes have gone through it.
    ListParseLedger ledger;
    const QList<ScriptSegment> script = readScriptSegments(
        ledger, result.value("transcripts").toMap().value("segments").toList(), QStringLiteral("lecture"));
    ASSERT_EQ(script.size(), 2);
    EXPECT_NEAR(script.last().end, *attempt->measuredSeconds, 0.5) << "the script ends where the recording does";
    QList<Major> sections;
    for (const QVariant &item : result.value("sections").toMap().value("sections").toList())
        sections.append(Major::fromJson(ledger, item));
    const QVariantMap notes = result.value("notes").toMap();
    const QList<CoreBox> boxes = readCoreBoxes(ledger, notes.value("boxes_json").toList(), QStringLiteral("lecture"));
    EXPECT_TRUE(ledger.dropped().isEmpty()) << "the app reads every item";
    ASSERT_EQ(sections.size(), 3);
    ASSERT_EQ(boxes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString title = QString::fromUtf8(processedSectionTitles[i]);
        EXPECT_EQ(sections[i].title, title);
        // Sections split the length in thirds: for 23 s they start at about 0, 7.67 and 15.33 s.
        EXPECT_NEAR(sections[i].start, *attempt->measuredSeconds * i / 3, 0.01);
        EXPECT_EQ(boxes[i].start, sections[i].start) << "a box at the start of its section";
        // The line break is part of the match, so the heading must be the title and nothing more.
        EXPECT_TRUE(notes.value("detailed_md").toString().contains("## " + title + "\n"));
    }
    const StudyCheckData glance = parseStudyCheck(notes.value("summary_md").toString());
    // Line breaks plus one, which makes three lines, as many as there are sections.
    EXPECT_EQ(glance.body.count(u'\n') + 1, 3) << glance.body.toStdString();
    EXPECT_EQ(glance.items.size(), 3);
    EXPECT_EQ(notes.value("suggested_questions").toList().size(), 2);

    const QJsonObject link = send("GET", "/api/v1/tasks/" + id + "/audio-url").json();
    EXPECT_EQ(link.value("ext").toString(), "aac");
    // Fetched without the bearer, so the link has to work by itself.
    const Answer audio = send("GET", link.value("url").toString(), {}, false);
    EXPECT_EQ(audio.status, 200);
    // Compared inside `EXPECT_TRUE`, so a mismatch does not print two whole recordings.
    EXPECT_TRUE(audio.bytes == recording) << "the recording itself, not the demo tone";
}

TEST_F(ProcessingTest, AFileThatIsNoMediaEndsFailedAgainAfterARetry)
{
    QByteArray noise(200 * 1024, Qt::Uninitialized);
    // The size is a multiple of four, so whole 32-bit numbers fill every byte of the uninitialised
    // buffer. The fixed seed gives the same noise on each run.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const QString id = upload(noise, "not_media.mp3", "audio/mpeg");
    // The missing length is what makes the schedule end this lecture as failed.
    EXPECT_FALSE(fake->uploads.attempts(user).back().measuredSeconds);

    at(processingTime);
    const QJsonObject failed = task(id);
    EXPECT_EQ(failed.value("status").toString(), "failed");
    EXPECT_EQ(failed.value("failure_message").toString(), "음성을 읽을 수 없는 파일이에요.");
    EXPECT_EQ(failed.value("failure_action").toString(), "reupload");

    const QJsonObject retried = send("POST", "/api/v1/tasks/" + id + "/retry").json();
    EXPECT_EQ(retried.value("status").toString(), "queued");
    // The failed run ended at epoch 12, so the retry shows 13 while queued.
    EXPECT_GT(retried.value("progress_epoch").toInt(), failed.value("progress_epoch").toInt())
        << "the app takes the new run over the failed one";
    // The retry began at 10 s, so this is 3 s into the new run, past its 2 s in the queue.
    at(processingTime + 3s);
    EXPECT_EQ(task(id).value("status").toString(), "processing");
    // Exactly the end of the second run; the kept file is looked at again and fails in the same
    // way.
    at(processingTime * 2);
    EXPECT_EQ(task(id).value("status").toString(), "failed");
    // One end for each run, since a retry clears the outcome of the run before.
    EXPECT_EQ(processedEnds(), (std::vector<std::string> { "failed", "failed" }));
}

TEST_F(ProcessingTest, AVideoLinkLectureIsProcessedOverThePreviewLength)
{
    const QString id = send("POST", "/api/v1/lectures/youtube",
        QJsonDocument(QJsonObject { { "url", "https://youtu.be/abcdefghijk" } }).toJson())
                           .json()
                           .value("task_id")
                           .toString();
    EXPECT_EQ(task(id).value("status").toString(), "queued");
    at(processingTime);
    EXPECT_EQ(task(id).value("status").toString(), "completed");
    const QJsonArray segments = send("GET", "/api/v1/tasks/" + id + "/result")
                                    .json()
                                    .value("transcripts")
                                    .toObject()
                                    .value("segments")
                                    .toArray();
    ASSERT_FALSE(segments.isEmpty());
    // There is no file to measure, so the result is made over the lecture's own length and can be
    // compared exactly.
    EXPECT_EQ(segments.last().toObject().value("end").toDouble(), fakeVideoPreviewSeconds);
}

TEST_F(ProcessingTest, AnUploadedPdfBecomesABookOfItsOwnPages)
{
    // Five different colours, so a page drawn in the wrong place shows up in the picture checks at
    // the end.
    const QList<QColor> colours { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta };
    // The intake's count is the app's; the book's is read from the file.
    const QString id = upload(colouredPdf(colours), "chapter.pdf", "application/pdf", { { "page_count", 9 } });
    EXPECT_EQ(task(id).value("source_type").toString(), "pdf");
    at(processingTime);
    const QJsonObject book = task(id);
    EXPECT_EQ(book.value("status").toString(), "completed");
    // Five as in the file, not the 9 sent with the intake.
    EXPECT_EQ(book.value("page_count").toInt(), 5);
    EXPECT_TRUE(book.value("chapters_updated_at").isString());

    const BookManifest manifest
        = BookManifest::fromJson(send("GET", "/api/v1/books/" + id + "/chapters").json(), std::nullopt);
    ASSERT_TRUE(manifest.pages);
    ASSERT_EQ(manifest.chapters.size(), 2);
    // Five pages make a chapter of pages 1 to 4 and a last one holding only page 5.
    EXPECT_EQ(std::pair(manifest.chapters[0].firstPage, manifest.chapters[0].lastPage), std::pair(1, 4));
    EXPECT_EQ(std::pair(manifest.chapters[1].firstPage, manifest.chapters[1].lastPage), std::pair(5, 5));
    for (const BookChapter &chapter : manifest.chapters) {
        SCOPED_TRACE(chapter.chapterNo);
        EXPECT_TRUE(chapter.isDone());
        const std::optional<BookChapterBody> body = BookChapterBody::fromJson(
            send("GET", QStringLiteral("/api/v1/books/%1/chapters/%2").arg(id).arg(chapter.chapterNo)).json());
        ASSERT_TRUE(body);
        EXPECT_FALSE(body->blocks.isEmpty());
    }
    const std::optional<BookOverview> overview
        = BookOverview::fromJson(send("GET", "/api/v1/books/" + id + "/overview").json(), std::nullopt);
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->keyPointParts().size(), 2) << "one key point a chapter";
    EXPECT_EQ(overview->selfCheck.size(), 2);

    // Asks well past the end; only the five pages there are come back.
    const QJsonArray pages
        = send("GET", "/api/v1/books/" + id + "/pages?first=1&last=40").json().value("pages").toArray();
    ASSERT_EQ(pages.size(), 5);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        for (const auto &[key, width] : { std::pair("small_url", 160), std::pair("large_url", 800) }) {
            const QImage image
                = QImage::fromData(send("GET", pages[page].toObject().value(key).toString(), {}, false).bytes);
            EXPECT_EQ(image.width(), width);
            // The middle of the picture lies well inside the filled area, away from the page's
            // edges.
            EXPECT_EQ(image.pixelColor(image.rect().center()), colours[page]) << "drawn from the uploaded page";
        }
    }
}

TEST_F(ProcessingTest, WithoutAProcessingTimeUploadsStayQueued)
{
    // Replaces the backend from `SetUp` with one whose routes get no schedule.
    start(0ms);
    const QString id = upload(toneAac(folder, 23), "recording.aac", "audio/aac");
    // A whole day on the clock, so no run can merely be slow.
    at(24h);
    EXPECT_EQ(task(id).value("status").toString(), "queued");
    // The tone is a readable recording, yet it goes unmeasured here, unlike in the tests with a
    // processing time.
    EXPECT_FALSE(fake->uploads.attempts(user).back().measuredSeconds);
    EXPECT_TRUE(processedEnds().empty());
}

} // namespace
} // namespace tavoni::fakebackend
