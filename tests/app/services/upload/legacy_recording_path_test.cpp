/*
 * Runs resolveLegacyRecordingPath over a table of stored paths, each against a real folder tree
 * made for that case alone. A case's setup builds the folders, files and links, then the function
 * gets the stored path and the documents folder and either answers a path or throws
 * LegacyRecordingPathError. Paths that do not start with the old root plus its recordings folder
 * come back unchanged, and the others are moved under the current documents folder. Links on disk
 * decide several refusals, so the setup has to run before the call.
 */
#include "app/services/upload/legacy_recording_path.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace tavoni {
namespace {

// Ends in a slash, so a case appends its tail directly. The root holds capital letters, which
// makes kOld.toLower() a different string that must not count as the old root.
const QString kOld
    = QStringLiteral("/var/mobile/Containers/Data/Application/0A1B2C3D-4E5F-6071-8293-a4b5c6d7e8f9/Documents/");

// Makes the parent folders first, because QFile creates a file but not the folders above it. A
// failed ASSERT leaves this helper alone; the case that called it still runs on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(LegacyRecordingPath, OldInstallationPathsAreRebasedIntoTheRecordingsFolderAndRefusedWhereTheyLeadElsewhere)
{
    // In each case "{docs}" stands for the documents folder and "{out}" for a folder beside it.
    using Setup = std::function<void(const QString &docs, const QString &out)>;
    const Setup recordingsFolder
        = [](const QString &docs, const QString &) { QDir().mkpath(docs + QStringLiteral("/recordings")); };
    // A case with a null error expects the answer, and a case with an error leaves the answer
    // empty because it is not compared.
    const struct
    {
        const char *what;
        QString stored;
        Setup setup;
        QString answer;
        const char *error = nullptr;
    } cases[] = {
        { "a path of this device", QStringLiteral("/home/me/Documents/recordings/a.m4a"), recordingsFolder,
            QStringLiteral("/home/me/Documents/recordings/a.m4a") },
        { "a relative path", QStringLiteral("recordings/a.m4a"), recordingsFolder, QStringLiteral("recordings/a.m4a") },
        { "another letter case of the old root", kOld.toLower() + QStringLiteral("recordings/a.m4a"), recordingsFolder,
            kOld.toLower() + QStringLiteral("recordings/a.m4a") },
        { "an old path outside its recordings", kOld + QStringLiteral("notes/a.m4a"), recordingsFolder,
            kOld + QStringLiteral("notes/a.m4a") },
        { "a file not there yet", kOld + QStringLiteral("recordings/a.m4a"), recordingsFolder,
            QStringLiteral("{docs}/recordings/a.m4a") },
        { "the longer form of the old root", QStringLiteral("/private") + kOld + QStringLiteral("recordings/a.m4a"),
            recordingsFolder, QStringLiteral("{docs}/recordings/a.m4a") },
        { "a file that is there", kOld + QStringLiteral("recordings/a.m4a"),
            [](const QString &docs, const QString &) { touch(docs + QStringLiteral("/recordings/a.m4a")); },
            QStringLiteral("{docs}/recordings/a.m4a") },
        { "a file in a subfolder", kOld + QStringLiteral("recordings/2024/a.m4a"),
            [](const QString &docs, const QString &) { touch(docs + QStringLiteral("/recordings/2024/a.m4a")); },
            QStringLiteral("{docs}/recordings/2024/a.m4a") },
        { "no recordings folder yet", kOld + QStringLiteral("recordings/a.m4a"),
            [](const QString &, const QString &) {}, QStringLiteral("{docs}/recordings/a.m4a") },
        { "a recordings folder linked to a folder inside the documents folder",
            kOld + QStringLiteral("recordings/a.m4a"),
            [](const QString &docs, const QString &) {
                // The link's target stays under the documents folder, so it is accepted, and the
                // answer is still spelled through recordings rather than kept.
                QDir().mkpath(docs + QStringLiteral("/kept"));
                QFile::link(docs + QStringLiteral("/kept"), docs + QStringLiteral("/recordings"));
            },
            QStringLiteral("{docs}/recordings/a.m4a") },
        { "a climbing segment", kOld + QStringLiteral("recordings/../a.m4a"), recordingsFolder, {},
            "옛 녹음 상대 경로를 확인할 수 없습니다." },
        { "a dot segment", kOld + QStringLiteral("recordings/./a.m4a"), recordingsFolder, {},
            "옛 녹음 상대 경로를 확인할 수 없습니다." },
        { "an empty segment", kOld + QStringLiteral("recordings//a.m4a"), recordingsFolder, {},
            "옛 녹음 상대 경로를 확인할 수 없습니다." },
        { "a recordings folder linked outside", kOld + QStringLiteral("recordings/a.m4a"),
            [](const QString &docs, const QString &out) {
                // Only the documents folder is made here: the link itself takes the name
                // recordings, and QFile::link fails where that name already exists.
                QDir().mkpath(docs);
                QFile::link(out, docs + QStringLiteral("/recordings"));
            },
            {}, "녹음 보관 폴더가 외부를 가리킵니다." },
        { "a subfolder linked outside", kOld + QStringLiteral("recordings/sub/a.m4a"),
            [](const QString &docs, const QString &out) {
                // The file exists behind the link, so the refusal comes from where sub leads and
                // not from a missing file.
                touch(out + QStringLiteral("/a.m4a"));
                QDir().mkpath(docs + QStringLiteral("/recordings"));
                QFile::link(out, docs + QStringLiteral("/recordings/sub"));
            },
            {}, "녹음 폴더가 외부를 가리킵니다." },
        { "a file that is a link", kOld + QStringLiteral("recordings/a.m4a"),
            [](const QString &docs, const QString &) {
                // The target lies in the recordings folder itself, so even a link that stays
                // inside is refused when it stands in the file's place.
                touch(docs + QStringLiteral("/recordings/b.m4a"));
                QFile::link(docs + QStringLiteral("/recordings/b.m4a"), docs + QStringLiteral("/recordings/a.m4a"));
            },
            {}, "녹음 파일의 실제 보관 위치를 확인할 수 없습니다." },
        { "a folder", kOld + QStringLiteral("recordings/a.m4a"),
            [](const QString &docs, const QString &) { QDir().mkpath(docs + QStringLiteral("/recordings/a.m4a")); }, {},
            "녹음 파일의 실제 보관 위치를 확인할 수 없습니다." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        // Only the path is formed here and the setup creates what it needs. In the case without a
        // recordings folder even the documents folder is missing during the call.
        const QString docs = dir.filePath(QStringLiteral("Documents"));
        const QString out = dir.filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(out);
        c.setup(docs, out);
        try {
            const QString answer = resolveLegacyRecordingPath(c.stored, docs);
            EXPECT_EQ(c.error, nullptr) << "answered " << answer.toStdString();
            // Works on a copy, since replace changes the string in place and the case is const. An
            // answer without the placeholder is compared as it stands.
            EXPECT_EQ(answer, QString(c.answer).replace(QStringLiteral("{docs}"), docs));
        } catch (const LegacyRecordingPathError &error) {
            // An unexpected refusal is compared with "(none)", so the case fails and prints the
            // message that was thrown.
            EXPECT_EQ(error.message(), QString::fromUtf8(c.error ? c.error : "(none)"));
        }
    }
}

} // namespace
} // namespace tavoni
