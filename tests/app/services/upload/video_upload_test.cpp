// A video the user picks goes up as its sound: the import, the upload runner and the transfer with the host's own
// extraction and the real length probe, against the fake upload server.

#include "app/services/upload/media_duration_probe.h"
#include "host/media/audio_extract.h"
#include "platform/log/log.h"
#include "tests/app/services/upload/upload_runner_fixture.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace tavoni {
namespace {

using E = MediaUploadJobEntity;

class VideoUploadTest : public test::UploadRunnerTest
{
protected:
    void SetUp() override
    {
        UploadRunnerTest::SetUp();
        host = std::make_unique<AudioExtract>(channels.host());
        probe = [](QString path) { return extractAudioDurationSeconds(std::move(path)); };
    }

    void TearDown() override
    {
        host.reset();
        UploadRunnerTest::TearDown();
    }

    /// A small H.264 + AAC video of `seconds`, as a camera or a screen recorder writes one.
    QString givenVideo(const QString &name, int seconds)
    {
        const QString path = picked.filePath(name);
        QProcess tool;
        tool.start(QStringLiteral("ffmpeg"),
            { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                QStringLiteral("testsrc=size=160x120:rate=10:duration=%1").arg(seconds), "-f", "lavfi", "-i",
                QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds), "-c:v", "libx264",
                "-c:a", "aac", "-shortest", path });
        EXPECT_TRUE(tool.waitForFinished(60'000) && tool.exitCode() == 0) << tool.readAllStandardError().constData();
        return path;
    }

    QTemporaryDir picked;
    std::unique_ptr<AudioExtract> host;
};

TEST_F(VideoUploadTest, anH264AndAacVideoIsImportedAndUploadedAsItsSoundWithItsLength)
{
    const QString video = givenVideo(QStringLiteral("선형대수 특강.mp4"), 35);
    const E imported = test::await(importer.importExternalFile(std::nullopt, QStringLiteral("선형대수 특강.mp4"), owner,
        MediaJobSourceKind::PickedFile, video, QStringLiteral("특강"), std::nullopt));
    EXPECT_EQ(imported.localState.value(), u"available");

    test::await(coordinator.wake(owner));

    const E sent = row(imported.mediaJobId);
    ASSERT_EQ(sent.uploadState.value(), u"completed") << sent.lastError.value_or(QString()).toStdString();
    const std::vector<fakebackend::FakeUploadAttempt> attempts = routes.attempts(signedIn.user);
    ASSERT_EQ(attempts.size(), 1u);
    const QJsonObject intake = QJsonDocument::fromJson(QByteArray::fromStdString(attempts[0].intakeJson)).object();
    EXPECT_EQ(intake.value("filename").toString(), u"선형대수 특강.m4a");
    EXPECT_EQ(intake.value("content_type").toString(), u"audio/mp4");
    EXPECT_NEAR(intake.value("file_duration_seconds").toDouble(), 35.0, 0.2);
    EXPECT_FALSE(intake.contains("is_recording"));

    const std::optional<fakebackend::FakeTask> task
        = signedIn.library.task(signedIn.user, sent.serverTaskId.value_or(QString()).toStdString());
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->status, "queued");
    EXPECT_EQ(task->durationSeconds, 35);
    // What went up is the sound the host extracted under the job's id, kept as the lecture's audio; the inbox
    // holds nothing more.
    const QString extractions = folders.inboxDir() + QStringLiteral("/.extract");
    ASSERT_EQ(audio.saved.size(), 1);
    EXPECT_EQ(audio.saved[0],
        extractions + u'/' + imported.mediaJobId.value() + QStringLiteral(".m4a>") + *sent.serverTaskId);
    EXPECT_EQ(QDir(folders.inboxDir()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(extractions).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(QFileInfo::exists(video));
}

// A video without sound cannot go up as its sound: the job asks the user for another file, and the log keeps the
// host's own words for what failed.
TEST_F(VideoUploadTest, aVideoWithoutSoundIsRefusedWithTheHostsReasonInTheLog)
{
    const QString video = picked.filePath(QStringLiteral("silent.mp4"));
    QProcess tool;
    tool.start(QStringLiteral("ffmpeg"),
        { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=35",
            "-c:v", "libx264", video });
    ASSERT_TRUE(tool.waitForFinished(60'000) && tool.exitCode() == 0) << tool.readAllStandardError().constData();
    const E imported = test::await(importer.importExternalFile(std::nullopt, QStringLiteral("silent.mp4"), owner,
        MediaJobSourceKind::PickedFile, video, QStringLiteral("무음"), std::nullopt));
    QStringList lines;
    log::setSink([&](const QString &line) {
        if (line.startsWith(u"[AudioExtract] "))
            lines << line;
    });

    test::await(coordinator.wake(owner));
    log::setSink({});

    const E refused = row(imported.mediaJobId);
    EXPECT_EQ(refused.uploadState.value(), u"actionRequired");
    EXPECT_EQ(refused.lastError.value_or(QString()),
        u"동영상에서 소리를 추출하지 못했어요. 오디오 트랙이 있는 MP4·MOV 파일인지 확인해주세요.");
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"[AudioExtract] 음성 추출 실패: 영상에 음성 트랙이 없습니다"))
        << lines[0].toStdString();
    EXPECT_TRUE(routes.attempts(signedIn.user).empty()) << "nothing went up";
    EXPECT_EQ(QDir(folders.inboxDir()).entryList(QDir::Files).size(), 1) << "only the inbox copy";
    EXPECT_EQ(
        QDir(folders.inboxDir() + QStringLiteral("/.extract")).entryList(QDir::Files | QDir::Hidden), QStringList())
        << "no output left";
}

} // namespace
} // namespace tavoni
