#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/core/recording_hold.h"
#include "app/data/media_asset_entity.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/upload_folders.h"
#include "app/views/recording/recording_controller.h"
#include "platform/channels/messenger.h"
#include "platform/ids/random_source.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_recorder.h"

#include <QSet>
#include <QStringList>

#include <chrono>
#include <deque>
#include <memory>

namespace tavoni::test {

/// The forced-update gate as the screen sees it: which keys hold it now.
class HeldKeys final : public RecordingHold
{
public:
    void holdWhileRecording(const QString &key, bool holding) override
    {
        if (holding)
            keys.insert(key);
        else
            keys.remove(key);
    }
    QSet<QString> keys;
};

/// Consent that answers as told and journals what was stored.
class ScriptedConsent final : public AiConsentChoice
{
public:
    bool consented = true;
    QStringList stored;

    QCoro::Task<bool> hasAiConsent() override { co_return consented; }
    QCoro::Task<void> setAiConsent() override
    {
        stored << QStringLiteral("set");
        co_return;
    }
    QCoro::Task<void> declineAiConsent() override
    {
        stored << QStringLiteral("decline");
        co_return;
    }
};

/// Timers that refuse to start while `failing` is set, standing for a flow step that breaks after the host answered.
class RefusingTimers final : public async::Timers
{
public:
    explicit RefusingTimers(async::Timers &inner)
        : m_inner(inner)
    {
    }
    bool failing = false;
    Id start(async::Micros delay, std::function<void()> callback) override
    {
        if (failing)
            throw std::runtime_error("no timer");
        return m_inner.start(delay, std::move(callback));
    }
    void cancel(Id id) override { m_inner.cancel(id); }

private:
    async::Timers &m_inner;
};

/// The recording screen's flow without a screen: the real recorder client against the fake recorder, the real
/// asset store, jobs and deletions over the local database, and the screen's questions and ways out scripted.
class RecordingFlowTest : public UploadLedgerTest
{
protected:
    void TearDown() override
    {
        controller.reset();
        drainEvents();
        async::setTimers(&time.timers);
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
        parts.signedInUserId = [this] { return user; };
        parts.startUpload = [this](QString file, QString title, QString mediaJobId) {
            uploads << QStringList { file, title, mediaJobId };
        };
        parts.askAiConsent = [this]() -> QCoro::Task<bool> {
            asked << QStringLiteral("consent");
            co_return consentAnswer;
        };
        parts.askExit = [this]() -> QCoro::Task<RecordingExitAction> {
            asked << QStringLiteral("exit");
            co_return exitAnswer;
        };
        parts.askTitle = [this]() -> QCoro::Task<std::optional<LectureSaveResult>> {
            asked << QStringLiteral("title");
            if (whileTitleAsked)
                whileTitleAsked();
            co_return titleAnswer;
        };
        parts.chooseInput = [this]() -> QCoro::Task<std::optional<DesktopRecordingInput>> {
            asked << QStringLiteral("input");
            co_return chosenInput;
        };
        parts.goToDashboard = [this] { went << QStringLiteral("/dashboard"); };
        parts.popOrGoHome = [this] { went << QStringLiteral("pop"); };
        parts.tell = [this](QString message) { told << message; };
        return parts;
    }

    /// Opens the screen and lets its re-attach finish.
    RecordingController &open()
    {
        controller = std::make_unique<RecordingController>(parts());
        settle();
        return *controller;
    }

    /// Opens the screen and starts a recording that the host is running.
    RecordingController &recording()
    {
        RecordingController &flow = open();
        flow.start();
        EXPECT_TRUE(spinUntil(
            [&] { return flow.progress()->state() == RecordingController::State::Recording && !flow.busy(); }));
        settle();
        return flow;
    }

    /// Lets every answer and pushed snapshot on its way arrive.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            drainEvents();
            async::runPostedTurns();
        }
    }

    /// Moves the recording on by whole seconds, one at a time, as the host publishes them.
    void record(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            time.advance(std::chrono::seconds(1));
            settle();
        }
    }

    /// Pushes a snapshot of the running session as the host would, with `change` applied to it.
    void push(std::int64_t revision, std::int64_t durationMs, const QString &state = QStringLiteral("recording"),
        const std::optional<QString> &sessionId = std::nullopt, const std::optional<QString> &owner = std::nullopt,
        const channels::EncodableMap &inputStatus = {})
    {
        const QString session = sessionId.value_or(controller->progress()->session().assetId.value_or(QString()));
        channels::EncodableMap map;
        map[channels::EncodableValue("sessionId")] = channels::EncodableValue(session);
        map[channels::EncodableValue("assetId")] = channels::EncodableValue(session);
        map[channels::EncodableValue("ownerUserId")] = channels::EncodableValue(owner.value_or(*user));
        map[channels::EncodableValue("state")] = channels::EncodableValue(state);
        map[channels::EncodableValue("revision")] = channels::EncodableValue(revision);
        map[channels::EncodableValue("durationMs")] = channels::EncodableValue(durationMs);
        map[channels::EncodableValue("inputStatus")] = channels::EncodableValue(inputStatus);
        recorder.pushRaw(channels::EncodableValue(map));
        settle();
    }

    /// A stop answer of the host that reports `state` for a 31-second recording.
    static channels::EncodableValue stopReply(const QString &state)
    {
        channels::EncodableMap map;
        map[channels::EncodableValue("state")] = channels::EncodableValue(state);
        map[channels::EncodableValue("durationSeconds")] = channels::EncodableValue(std::int64_t(31));
        return channels::EncodableValue(map);
    }

    async::ManualTime time;
    RefusingTimers refusingTimers { time.timers };
    channels::MessengerPair pair;
    FakeRecorder recorder { pair.host(), &time.timers, &time.clock };
    HeldKeys hold;
    ListParseLedger parseLedger;
    NativeRecordingService service { &pair.app(), hold, parseLedger };
    ids::SystemRandomSource random;
    AudioAssetStore store { time.clock, random, dataRoot() };
    RecordingJobs jobs { time.clock, random, store };
    UploadFolders folders { store };
    MediaUploadJobDeletions deletions { time.clock, store, folders };
    ScriptedConsent consent;

    std::optional<QString> user = QStringLiteral("u1");
    bool consentAnswer = true;
    RecordingExitAction exitAnswer = RecordingExitAction::cancel;
    std::optional<LectureSaveResult> titleAnswer;
    std::function<void()> whileTitleAsked;
    std::optional<DesktopRecordingInput> chosenInput;

    QStringList asked;
    QStringList told;
    QStringList went;
    QList<QStringList> uploads;
    std::unique_ptr<RecordingController> controller;
};

} // namespace tavoni::test
