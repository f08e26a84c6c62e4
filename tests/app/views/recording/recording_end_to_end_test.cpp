// The recording screen's flow against the host's own recorder over the messenger, on a private sound server whose
// microphone hears a tone: what the user records and saves is what the uploads get.

#include "app/core/list_parse_ledger.h"
#include "app/data/local_database.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/upload_folders.h"
#include "app/views/recording/recording_controller.h"
#include "host/recording/native_recording.h"
#include "host/recording/pulse_backend.h"
#include "platform/channels/messenger.h"
#include "platform/ids/random_source.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/app/views/recording/recording_flow_fixture.h"
#include "tests/host/recording/capture_test_support.h"
#include "tests/host/recording/pulse_daemon.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <iostream>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;
using State = RecordingController::State;

class RecordingEndToEndTest : public UploadLedgerTest
{
protected:
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        QString failure;
        ASSERT_TRUE(daemon.start(&failure)) << failure.toStdString();
        RecorderEnvironment environment;
        environment.backend = &backend;
        host = std::make_unique<NativeRecording>(pair.host(), std::move(environment));
    }

    void TearDown() override
    {
        controller.reset();
        host.reset();
        drainEvents();
        if (HasFailure())
            std::cerr << "sound server log:\n" << daemon.log().toStdString() << '\n';
        UploadLedgerTest::TearDown();
    }

    RecordingScreenParts parts()
    {
        RecordingScreenParts parts;
        parts.recorder = &service;
        parts.assets = &store;
        parts.jobs = &jobs;
        parts.deletions = &deletions;
        parts.consent = &consent;
        parts.hold = &hold;
        parts.signedInUserId = [] { return QStringLiteral("u1"); };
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
    HeldKeys hold;
    ListParseLedger parseLedger;
    NativeRecordingService service { &pair.app(), hold, parseLedger };
    time::SystemClock systemClock;
    ids::SystemRandomSource random;
    AudioAssetStore store { systemClock, random, dataRoot() };
    RecordingJobs jobs { systemClock, random, store };
    UploadFolders folders { store };
    MediaUploadJobDeletions deletions { systemClock, store, folders };
    ScriptedConsent consent;
    QList<QStringList> uploads;
    QStringList went;
    QStringList told;
    std::unique_ptr<RecordingController> controller;
};

TEST_F(RecordingEndToEndTest, ThirtyOneSecondsRecordedAndSavedWithATitleAreCommittedAsTheirAsset)
{
    // A player with half a second buffered, so a loaded machine does not starve it into gaps.
    daemon.play(daemon.tone(440, 0.5, 45), QStringLiteral("micsrc"), QStringLiteral("lecturer"), 500);
    controller = std::make_unique<RecordingController>(parts());
    ASSERT_TRUE(spinUntil([&] { return !controller->busy(); }));

    controller->start();
    ASSERT_TRUE(spinUntil([&] { return controller->state() == State::Recording && !controller->busy(); }))
        << told.join(u'\n').toStdString();
    ASSERT_TRUE(spinUntil([&] { return controller->seconds() >= 31; }, 45s)) << controller->seconds();

    controller->completeAndSave();
    ASSERT_TRUE(spinUntil([&] { return !uploads.isEmpty(); }, 20s)) << told.join(u'\n').toStdString();

    EXPECT_EQ(told, QStringList());
    EXPECT_EQ(went, QStringList({ QStringLiteral("/dashboard") }));
    const std::vector<MediaUploadJobEntity> stored
        = LocalDatabase::instance().collection<MediaUploadJobEntity>().query().findAll();
    ASSERT_EQ(stored.size(), 1u);
    const MediaUploadJobEntity &job = stored.front();
    EXPECT_EQ(job.localState.value(), u"available");
    EXPECT_EQ(job.uploadState.value(), u"waiting");
    EXPECT_EQ(job.title.value_or(QString()), u"선형대수 5주차");
    EXPECT_NEAR(double(job.durationSeconds), 31.0, 2.0);
    ASSERT_TRUE(job.assetId.has_value());
    EXPECT_EQ(uploads.first(), QStringList({ job.localPath.value(), job.title.value(), job.mediaJobId.value() }));

    const QString file = store.fileForAsset(*job.assetId, QStringLiteral("u1"));
    EXPECT_EQ(file, job.localPath.value()) << "the job uploads its asset's own file";
    const testing::DecodedCapture capture = testing::decodeCapture(file.toStdString());
    EXPECT_EQ(capture.failedPackets, 0);
    const double seconds = double(capture.samples.size()) / 44'100.0;
    EXPECT_NEAR(seconds, 31.0, 2.0);
    // The microphone's tone is in the middle of what was kept (at the level the recorder's own tests expect of this
    // server's remapped microphone).
    ASSERT_GT(capture.samples.size(), 44'100u * 20);
    const std::span<const float> middle(capture.samples.data() + 44'100 * 15, 44'100);
    EXPECT_GT(testing::toneAmplitude(middle, 440.0), 0.05);
}

} // namespace
} // namespace tavoni::test
