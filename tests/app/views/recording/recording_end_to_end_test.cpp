// The recording screen's flow against the host's own recorder over the messenger, on a private sound server whose
// microphone hears a tone after a quiet start: what the user records and saves is what the uploads get, through the
// upload runner against the fake upload server.

#include "app/data/local_database.h"
#include "app/services/upload/media_duration_probe.h"
#include "app/views/recording/recording_controller.h"
#include "host/recording/native_recording.h"
#include "host/recording/pulse_backend.h"
#include "tests/app/services/upload/upload_runner_fixture.h"
#include "tests/app/views/recording/recording_flow_fixture.h"
#include "tests/host/recording/capture_test_support.h"
#include "tests/support/event_loop.h"
#include "tests/support/pulse_daemon.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <iostream>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;
using State = RecordingController::State;

class RecordingEndToEndTest : public UploadRunnerTest
{
protected:
    void SetUp() override
    {
        UploadRunnerTest::SetUp();
        QString failure;
        ASSERT_TRUE(daemon.start(&failure)) << failure.toStdString();
        RecorderEnvironment environment;
        environment.backend = &backend;
        host = std::make_unique<NativeRecording>(pair.host(), std::move(environment));
        probe = [](QString path) { return extractAudioDurationSeconds(std::move(path)); };
    }

    void TearDown() override
    {
        controller.reset();
        host.reset();
        drainEvents();
        if (HasFailure())
            std::cerr << "sound server log:\n" << daemon.log().toStdString() << '\n';
        UploadRunnerTest::TearDown();
    }

    RecordingScreenParts parts()
    {
        RecordingScreenParts parts;
        parts.recorder = &service;
        parts.assets = &assets;
        parts.jobs = &recordingJobs;
        parts.deletions = &deletions;
        parts.consent = &consent;
        parts.hold = &screenHold;
        parts.signedInUserId = [this] { return owner; };
        parts.startUpload = [this](QString file, QString title, QString mediaJobId) {
            uploads << QStringList { file, title, mediaJobId };
        };
        parts.askAiConsent = []() -> QCoro::Task<bool> { co_return true; };
        parts.askExit = []() -> QCoro::Task<RecordingExitAction> { co_return RecordingExitAction::cancel; };
        parts.askTitle = []() -> QCoro::Task<std::optional<LectureSaveResult>> {
            co_return LectureSaveResult { QStringLiteral("선형대수 5주차"), std::nullopt };
        };
        parts.chooseInput = []() -> QCoro::Task<std::optional<DesktopRecordingInput>> { co_return std::nullopt; };
        parts.goToDashboard = [this] { went << QStringLiteral("/dashboard"); };
        parts.popOrGoHome = [this] { went << QStringLiteral("pop"); };
        parts.tell = [this](QString message) { told << message; };
        return parts;
    }

    testing::PulseDaemon daemon;
    PulseBackend backend;
    channels::MessengerPair pair;
    std::unique_ptr<NativeRecording> host;
    HeldKeys screenHold;
    NativeRecordingService service { &pair.app(), screenHold, parseLedger };
    MediaUploadJobDeletions deletions { clock, assets, folders };
    ScriptedConsent consent;
    QList<QStringList> uploads;
    QStringList went;
    QStringList told;
    std::unique_ptr<RecordingController> controller;
};

// A lecture that starts quiet: the first frames hold next to nothing, so a length guessed from their bitrate would be
// many times too long.
TEST_F(RecordingEndToEndTest, AQuietStartRecordingIsSavedOnceAndUploadedAsARecordingWithItsLength)
{
    controller = std::make_unique<RecordingController>(parts());
    ASSERT_TRUE(spinUntil([&] { return !controller->busy(); }));

    controller->start();
    ASSERT_TRUE(spinUntil([&] { return controller->progress()->state() == State::Recording && !controller->busy(); }))
        << told.join(u'\n').toStdString();
    ASSERT_TRUE(spinUntil([&] { return controller->progress()->seconds() >= 12; }, 20s))
        << controller->progress()->seconds();
    // A player with half a second buffered, so a loaded machine does not starve it into gaps.
    daemon.play(daemon.tone(440, 0.5, 45), QStringLiteral("micsrc"), QStringLiteral("lecturer"), 500);
    ASSERT_TRUE(spinUntil([&] { return controller->progress()->seconds() >= 33; }, 30s))
        << controller->progress()->seconds();

    controller->completeAndSave();
    ASSERT_TRUE(spinUntil([&] { return !uploads.isEmpty(); }, 20s)) << told.join(u'\n').toStdString();

    EXPECT_EQ(told, QStringList());
    EXPECT_EQ(went, QStringList({ QStringLiteral("/dashboard") }));
    const std::vector<MediaUploadJobEntity> stored
        = LocalDatabase::instance().collection<MediaUploadJobEntity>().query().findAll();
    ASSERT_EQ(stored.size(), 1u);
    const MediaUploadJobEntity job = stored.front();
    EXPECT_EQ(job.localState.value(), u"available");
    EXPECT_EQ(job.uploadState.value(), u"waiting");
    EXPECT_EQ(job.title.value_or(QString()), u"선형대수 5주차");
    EXPECT_NEAR(double(job.durationSeconds), 33.0, 2.0);
    ASSERT_TRUE(job.assetId.has_value());
    EXPECT_EQ(uploads.first(), QStringList({ job.localPath.value(), job.title.value(), job.mediaJobId.value() }));

    const QString file = assets.fileForAsset(*job.assetId, owner);
    EXPECT_EQ(file, job.localPath.value()) << "the job uploads its asset's own file";
    EXPECT_EQ(QFileInfo(file).fileName(), u"capture.aac");
    // The recording is on the disk once: the capture, and no copy of it beside it.
    const auto audioBeside
        = [&] { return QDir(QFileInfo(file).path()).entryList({ QStringLiteral("*.aac") }, QDir::Files); };
    EXPECT_EQ(audioBeside(), QStringList({ QStringLiteral("capture.aac") }));
    const testing::DecodedCapture capture = testing::decodeCapture(file.toStdString());
    EXPECT_EQ(capture.failedPackets, 0);
    const double seconds = double(capture.samples.size()) / 44'100.0;
    EXPECT_NEAR(seconds, double(job.durationSeconds), 1.0);
    // Quiet first, then the microphone's tone (at the level the recorder's own tests expect of this server's
    // remapped microphone).
    ASSERT_GT(capture.samples.size(), 44'100u * 30);
    const std::span<const float> quiet(capture.samples.data() + 44'100 * 2, 44'100 * 8);
    const std::span<const float> loud(capture.samples.data() + 44'100 * 20, 44'100);
    EXPECT_LT(testing::toneAmplitude(quiet, 440.0), 0.01);
    EXPECT_GT(testing::toneAmplitude(loud, 440.0), 0.05);

    test::await(coordinator.wake(owner));
    const MediaUploadJobEntity sent = row(job.mediaJobId.value());
    ASSERT_EQ(sent.uploadState.value(), u"completed") << sent.lastError.value_or(QString()).toStdString();
    const std::vector<fakebackend::FakeUploadAttempt> attempts = routes.attempts(signedIn.user);
    ASSERT_EQ(attempts.size(), 1u) << "uploaded once";
    const QJsonObject intake = QJsonDocument::fromJson(QByteArray::fromStdString(attempts[0].intakeJson)).object();
    EXPECT_EQ(intake.value("filename").toString(), u"capture.aac");
    EXPECT_EQ(intake.value("is_recording"), QJsonValue(true));
    EXPECT_NEAR(intake.value("file_duration_seconds").toDouble(), seconds, 0.1);
    EXPECT_EQ(attempts[0].fileSize, std::uint64_t(QFileInfo(file).size()));
    // Kept after the upload, still once.
    EXPECT_EQ(audioBeside(), QStringList({ QStringLiteral("capture.aac") }));
}

} // namespace
} // namespace tavoni::test
