/*
 * Runs the recording client against a fake recorder joined to it by an in-process pair of
 * messengers. Calls leave the service at the app end and are answered at the host end, while
 * snapshots come back as pushes that arrive as the event loop runs. The fixture gathers them in
 * one list, and the service reports through the hold whether a recording is live. Recording time
 * moves only when a test advances the manual clock, so durations and snapshot counts are exact.
 * Tests must wait for a snapshot before they look at the list or the hold.
 */
#include "app/core/format_error.h"
#include "app/core/list_parse_ledger.h"
#include "app/core/recording_hold.h"
#include "app/services/recording/desktop_recording_error.h"
#include "app/services/recording/native_recording_errors.h"
#include "app/services/recording/native_recording_service.h"
#include "platform/channels/messenger.h"
#include "tests/app/services/recording/recorder_test_values.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using test::EncodableMap;
using test::EncodableValue;
using test::listOf;
using test::mapOf;

/// The forced-update gate as the client sees it: which keys hold it now.
class HeldKeys final : public RecordingHold
{
public:
    // The set shows which keys are held now, and repeating a call leaves it unchanged. The counter
    // rises on each call, even one without effect, so a test can prove that the client did not
    // touch the hold at all.
    void holdWhileRecording(const QString &key, bool holding) override
    {
        if (holding)
            keys.insert(key);
        else
            keys.remove(key);
        ++calls;
    }
    bool native() const { return keys.contains(QStringLiteral("native")); }

    QSet<QString> keys;
    int calls = 0;
};

// Joins one service to one fake recorder for each test. GoogleTest builds a new fixture every
// time, so snapshots, held keys and ledger counts start out empty.
class RecordingClient : public ::testing::Test
{
protected:
    // Members are built before this body runs, so the data folder is announced after the recorder
    // and the service exist but before a test makes its first call. The connections are made here
    // for the same reason: the list and the counter they write to already exist.
    RecordingClient()
    {
        qputenv("TAVONI_DATA_DIR", m_dir.path().toUtf8());
        QObject::connect(&service, &NativeRecordingService::snapshots,
            [this](const NativeRecordingSnapshot &snapshot) { received.append(snapshot); });
        QObject::connect(&service, &NativeRecordingService::openRecordingRequests, [this] { ++openRequests; });
    }
    // The variable is cleared before the temporary folder is removed, as members are destroyed
    // after this body. Later tests in the process therefore do not see a path that is gone.
    ~RecordingClient() override { qunsetenv("TAVONI_DATA_DIR"); }

    QString capturePath(const QString &assetId) const
    {
        return m_dir.path() + QStringLiteral("/audio_assets/") + assetId + QStringLiteral("/capture.aac");
    }
    // One id serves as both session and asset, which is why tests can pass the asset id to pause,
    // resume and stop.
    NativeRecordingStart startOf(const QString &assetId) const
    {
        return { assetId, capturePath(assetId), DesktopRecordingInput::defaultInput(), QStringLiteral("u1"), assetId };
    }
    /// Runs the loop until `count` snapshots arrived in all.
    bool awaitReceived(int count)
    {
        // The count is a total since the fixture was built, not a number of further snapshots.
        // After five seconds without enough of them it returns false, so callers assert it before
        // they index into the list.
        return test::spinUntil([&] { return received.size() >= count; }, 5s);
    }
    void advance(std::chrono::milliseconds by) { time.advance(by); }

    QTemporaryDir m_dir;
    async::ManualTime time;
    // The order of these members matters. The service is built from the messenger pair, the hold
    // and the ledger, so they must be declared before it, and they are also destroyed after it.
    // The recorder needs the pair in the same way.
    channels::MessengerPair pair;
    test::FakeRecorder recorder { pair.host() };
    HeldKeys hold;
    ListParseLedger ledger;
    NativeRecordingService service { &pair.app(), hold, ledger };
    QList<NativeRecordingSnapshot> received;
    int openRequests = 0;
};

// Follows one session from start to stop and accounts for its snapshots: two at the start, three
// for three seconds, one each for the pause, the resume, the next second and the stop, nine in
// all. The indexes used below rest on that count.
TEST_F(RecordingClient, ARecordingRunsThroughItsSnapshotsToASalvagedCaptureOfValidBytes)
{
    const QString asset = QStringLiteral("0123456789abcdef0123456789abcdef");
    const NativeRecordingStartResult started = test::await(service.start(startOf(asset)));
    // The test's clock has not moved since the start, so both times agree to the millisecond.
    EXPECT_EQ(started.startedAt.millis(), time.clock.now().millis());
    ASSERT_TRUE(awaitReceived(2));
    EXPECT_EQ(received[0].state, u"preparing");
    EXPECT_EQ(received[1].phase(), RecordingPhase::recording);
    EXPECT_TRUE(hold.native());

    // One snapshot a second of the test's clock, and one for every change.
    advance(3s);
    // Advancing the clock makes the recorder publish, but the snapshots still have to cross the
    // channel, so the loop must run before they can be read.
    ASSERT_TRUE(awaitReceived(5));
    EXPECT_EQ(received[4].durationMs, 3000);
    test::await(service.pause(asset));
    ASSERT_TRUE(awaitReceived(6));
    EXPECT_EQ(received[5].phase(), RecordingPhase::pausedByUser);
    EXPECT_EQ(received[5].inputStatus.value(QStringLiteral("microphone")), u"paused");
    // Five seconds pass while paused and add no snapshot. The next wait is for eight: the six so
    // far, one for the resume and one for the second after it.
    advance(5s);
    test::await(service.resume(asset));
    advance(1s);
    ASSERT_TRUE(awaitReceived(8));
    EXPECT_EQ(received[7].durationMs, 4000) << "the paused time is not recorded";
    // Without a set level the recorder reports 0, so the 1036 below must come from setLevel.
    EXPECT_EQ(test::await(service.getAmplitude()), 0);
    recorder.setLevel(1036);
    EXPECT_EQ(test::await(service.getAmplitude()), 1036);

    const NativeRecordingStopResult stopped = test::await(service.stop(asset));
    EXPECT_EQ(stopped.state, u"completed");
    // Three seconds before the pause and one after it; the five paused seconds do not count.
    EXPECT_EQ(stopped.durationSeconds, 4);
    EXPECT_EQ(stopped.startedAt, started.startedAt);
    ASSERT_TRUE(awaitReceived(9));
    const NativeRecordingSnapshot final = received.last();
    EXPECT_TRUE(final.isCompleted());
    EXPECT_FALSE(hold.native());
    EXPECT_GE(final.durationMs, 4000);
    EXPECT_GT(final.validBytes, 0);
    // The byte count in the last snapshot must match the file on disk, so the reported length
    // covers the whole file.
    EXPECT_EQ(QFileInfo(final.filePath).size(), final.validBytes);
    EXPECT_FALSE(final.recoveryPath) << "a recording stopped normally is its own capture, never copied";
    // Revisions running from 1 to 9 in list order show that no snapshot was lost, repeated or
    // delivered out of order.
    for (int i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i].revision, i + 1) << "each publication raises the revision by one";
    EXPECT_EQ(openRequests, 0) << "this host never asks to open the recording screen";

    // After the stop the host describes that session to its owner only.
    const std::optional<NativeRecordingSnapshot> last
        = test::await(service.getSnapshot({ QStringLiteral("u1"), std::nullopt, std::nullopt, std::nullopt }));
    ASSERT_TRUE(last);
    // The same revision as the last push: asking for a snapshot does not publish a new one.
    EXPECT_EQ(last->revision, final.revision);
    // Another owner gets an empty result rather than an error, so the caller cannot tell a foreign
    // session from none.
    EXPECT_FALSE(test::await(service.getSnapshot({ QStringLiteral("u2"), std::nullopt, std::nullopt, std::nullopt })));
}

// Each snapshot that can be read sets or releases the hold according to isLive(). An unknown state
// such as "somethingNew" keeps it, so the update gate stays shut while the client cannot tell
// whether a recording has ended.
TEST_F(RecordingClient, TheNativeHoldFollowsWhetherTheReportedSessionIsLive)
{
    // From the fourth step on the expected value flips every time, so a push that failed to reach
    // the hold would show at once.
    const struct
    {
        EncodableValue pushed;
        bool held;
    } steps[] = {
        { mapOf({ { "state", "preparing" } }), true },
        { mapOf({ { "state", "recording" } }), true },
        { mapOf({ { "state", "paused" }, { "userPaused", true } }), true },
        { mapOf({ { "state", "completed" } }), false },
        { mapOf({ { "state", "somethingNew" } }), true },
        { EncodableMap {}, false }, // no state reads as idle
        { mapOf({ { "state", "interrupted" } }), true },
        { mapOf({ { "state", "failed" } }), false },
        { mapOf({ { "state", "finalizing" } }), true },
        { mapOf({ { "state", "recovered" } }), false },
    };
    int count = 0;
    for (const auto &step : steps) {
        recorder.pushRaw(step.pushed);
        // Pushes arrive through the loop, so the step's own snapshot is awaited before the hold is
        // checked. Otherwise the check could see the result of the step before.
        ASSERT_TRUE(awaitReceived(++count));
        EXPECT_EQ(hold.native(), step.held) << received.last().state.toStdString();
    }

    // A fetched snapshot passes the hold as well; no session changes nothing.
    recorder.answerNext(QStringLiteral("getSnapshot"), mapOf({ { "state", "recording" } }));
    ASSERT_TRUE(test::await(service.getSnapshot({ QStringLiteral("u1"), std::nullopt, std::nullopt, std::nullopt })));
    EXPECT_TRUE(hold.native());
    // The key is already held here, so the set alone could not reveal a needless further call.
    // Only the counter can.
    const int callsBefore = hold.calls;
    recorder.answerNext(QStringLiteral("getSnapshot"), EncodableValue());
    EXPECT_FALSE(test::await(service.getSnapshot({ QStringLiteral("u1"), std::nullopt, std::nullopt, std::nullopt })));
    EXPECT_EQ(hold.calls, callsBefore);
    EXPECT_TRUE(hold.native());

    // Pushes that cannot be read are dropped without a word to the listeners; the next one counts again.
    recorder.pushRaw(mapOf({ { "state", 3 } }));
    recorder.pushRaw(EncodableValue("completed"));
    recorder.pushRaw(mapOf({ { "state", "completed" } }));
    // Three pushes raise the count by one, because the number as state and the bare text are both
    // dropped.
    ASSERT_TRUE(awaitReceived(++count));
    // Runs what is still queued before the exact count is checked. The wait above is satisfied by
    // enough snapshots and would not notice one too many.
    test::drainEvents();
    EXPECT_EQ(received.size(), count);
    EXPECT_FALSE(hold.native());
    EXPECT_EQ(hold.keys, QSet<QString>()) << "the client holds no other key";
}

// Covers three origins of a failure: an error prepared for the host's next answer, a refusal by
// the recorder itself, and an answer that cannot be decoded. All reach the caller as
// RecorderCallError, told apart by the code.
TEST_F(RecordingClient, HostErrorsReachTheCallerWithTheirCodeAndMessage)
{
    recorder.failNext(
        QStringLiteral("start"), QStringLiteral("AUDIO_PERMISSION_DENIED"), QStringLiteral("권한이 없습니다"));
    try {
        test::await(service.start(startOf(QStringLiteral("a1"))));
        ADD_FAILURE() << "the start went through";
    } catch (const RecorderCallError &error) {
        EXPECT_EQ(error.code(), u"AUDIO_PERMISSION_DENIED");
        EXPECT_EQ(error.message(), QStringLiteral("권한이 없습니다"));
        // Called inside the handler, where std::current_exception() still refers to the caught
        // error. This joins the call's failure to the text the user sees.
        EXPECT_EQ(desktopRecordingError(std::current_exception()),
            u"녹음 권한이 없어요. 시스템 설정에서 Tavoni의 마이크 또는 시스템 오디오 녹음 권한을 허용해주세요.");
    }

    // The recorder's own refusals come the same way.
    try {
        // No session exists at this point, since the start above was refused.
        test::await(service.resume(QStringLiteral("nobody")));
        ADD_FAILURE() << "resumed a session that does not exist";
    } catch (const RecorderCallError &error) {
        EXPECT_EQ(error.code(), u"AUDIO_SOURCE_UNAVAILABLE");
        EXPECT_EQ(error.message(), QStringLiteral("녹음 세션이 일치하지 않습니다."));
    }

    // Bytes no codec reads are an error of the channel itself.
    recorder.answerNextWithBytes(QStringLiteral("getInputSources"));
    try {
        test::await(service.getInputSources());
        ADD_FAILURE() << "read an undecodable answer";
    } catch (const RecorderCallError &error) {
        // This code comes from the channel layer and not from the recorder, whose answer could not
        // be decoded at all.
        EXPECT_EQ(error.code(), u"malformed_message");
    }
}

// A null answer means something different for each call. Start and stop refuse it, the amplitude
// reads as 0, a snapshot is absent and the input sources are empty. An answer of the wrong kind
// throws FormatError in all the calls that read their answer.
TEST_F(RecordingClient, NullAndWronglyShapedReplies)
{
    const QString asset = QStringLiteral("a1");
    // Prepares the recorder's next answer to one method. Each use is followed directly by the call
    // that consumes it.
    const auto answer
        = [this](const char *method, EncodableValue value) { recorder.answerNext(QString::fromLatin1(method), value); };
    answer("start", EncodableValue());
    EXPECT_THROW(test::await(service.start(startOf(asset))), RecorderEmptyReplyError);
    answer("stop", EncodableValue());
    EXPECT_THROW(test::await(service.stop(asset)), RecorderEmptyReplyError);
    answer("getAmplitude", EncodableValue());
    EXPECT_EQ(test::await(service.getAmplitude()), 0);
    answer("getSnapshot", EncodableValue());
    EXPECT_FALSE(test::await(service.getSnapshot({ QStringLiteral("u1"), std::nullopt, std::nullopt, std::nullopt })));
    answer("getInputSources", EncodableValue());
    EXPECT_EQ(test::await(service.getInputSources()), DesktopRecordingSources {});

    // A text holding a number is still a text, and the duration is not parsed out of it.
    answer("stop", mapOf({ { "durationSeconds", "59.5" } }));
    EXPECT_THROW(test::await(service.stop(asset)), FormatError);
    answer("getAmplitude", EncodableValue("loud"));
    EXPECT_THROW(test::await(service.getAmplitude()), FormatError);
    // The state alone would be live and take the hold, but the revision is a text. The hold may
    // therefore be set only after the whole snapshot has been read.
    answer("getSnapshot", mapOf({ { "state", "recording" }, { "revision", "1" } }));
    EXPECT_THROW(test::await(service.getSnapshot({ QStringLiteral("u1"), std::nullopt, std::nullopt, std::nullopt })),
        FormatError);
    EXPECT_FALSE(hold.native()) << "an unreadable snapshot holds nothing";
    answer("getInputSources", mapOf({ { "microphones", EncodableMap {} } }));
    EXPECT_THROW(test::await(service.getInputSources()), FormatError);

    // The pause and resume answers are not read.
    answer("pause", mapOf({ { "anything", 1 } }));
    EXPECT_NO_THROW(test::await(service.pause(asset)));
}

// Looks at the arguments the recorder received, and then at the ledger given to the service's
// constructor, where the dropped input items must turn up.
TEST_F(RecordingClient, CallsCarryTheirArgumentsAndInputItemsAreCountedInTheRunsLedger)
{
    test::await(service.getSnapshot({ QStringLiteral("u1"), std::nullopt, QStringLiteral("s1"), std::nullopt }));
    ASSERT_FALSE(recorder.calls().isEmpty());
    const EncodableValue &query = recorder.calls().last().arguments;
    EXPECT_EQ(query,
        mapOf({ { "filePath", nullptr }, { "sessionId", "s1" }, { "assetId", nullptr }, { "ownerUserId", "u1" } }));
    EXPECT_TRUE(query.contains(u"filePath")) << "absent values are sent as null, not left out";

    EXPECT_THROW(test::await(service.stop(QStringLiteral("s1"))), RecorderCallError) << "no such session";
    // The refused call was recorded all the same, so its arguments can be checked. The caller
    // passes only the session id; the client adds "saveAsPending" as false.
    EXPECT_EQ(recorder.calls().last().arguments, mapOf({ { "saveAsPending", false }, { "sessionId", "s1" } }));

    // Each list holds one good and one bad item: a microphone with an empty name, and a bare
    // number where an application map belongs. That gives one drop for each list below.
    recorder.setInputSources(mapOf({
        { "microphones",
            listOf({ mapOf({ { "id", "m1" }, { "name", "" } }), mapOf({ { "id", "m2" }, { "name", "USB" } }) }) },
        { "applications", listOf({ mapOf({ { "id", 41 }, { "name", "강의 앱" } }), EncodableValue(41) }) },
        { "supportsSystemAudio", true },
    }));
    const DesktopRecordingSources sources = test::await(service.getInputSources());
    EXPECT_EQ(
        sources.microphones, (QList<DesktopMicrophoneSource> { { QStringLiteral("m2"), QStringLiteral("USB") } }));
    EXPECT_EQ(sources.applications, (QList<DesktopApplicationSource> { { 41, QStringLiteral("강의 앱") } }));
    EXPECT_TRUE(sources.supportsSystemAudio);
    EXPECT_EQ(ledger.droppedFor(ListParseSite::desktopMicrophones), 1);
    EXPECT_EQ(ledger.droppedFor(ListParseSite::desktopApplications), 1);
}

TEST_F(RecordingClient, OpenRequestsOfAHostThatSendsThemAreSignalled)
{
    // Plays a host that sends requests, by opening the recorder's channel by name on the host end.
    // The fake recorder sends no such request itself.
    channels::MethodChannel host(pair.host(), QStringLiteral("com.tavoni.app/native_recording"));
    const channels::MethodReply reply = test::await(host.invoke(QStringLiteral("onOpenRecordingRequested")));
    EXPECT_TRUE(reply.isSuccess());
    // Checked without a further wait: the signal must have been raised by the time the client's
    // reply is back.
    EXPECT_EQ(openRequests, 1);
    // Calls the client does not know are answered too, and change nothing.
    EXPECT_TRUE(test::await(host.invoke(QStringLiteral("onSomethingElse"))).isSuccess());
    EXPECT_EQ(openRequests, 1);
    EXPECT_TRUE(received.isEmpty());
}

// A recorder can be absent in two ways, with a messenger that has no handler behind it or with no
// messenger at all. Both must fail with the same exception, so callers need to handle only one
// case.
TEST(RecordingClientWithoutRecorder, EveryCallFailsAsUnavailable)
{
    HeldKeys hold;
    ListParseLedger ledger;
    channels::MessengerPair pair; // nothing serves the recorder's channel on its host end
    NativeRecordingService withoutHandler(&pair.app(), hold, ledger);
    NativeRecordingService withoutMessenger(nullptr, hold, ledger);
    for (NativeRecordingService *service : { &withoutHandler, &withoutMessenger }) {
        // An empty request is enough, because the call has to fail whatever it carries.
        EXPECT_THROW(test::await(service->start({})), RecorderUnavailableError);
        EXPECT_THROW(test::await(service->stop(QStringLiteral("s"))), RecorderUnavailableError);
        EXPECT_THROW(test::await(service->pause(QStringLiteral("s"))), RecorderUnavailableError);
        EXPECT_THROW(test::await(service->resume(QStringLiteral("s"))), RecorderUnavailableError);
        EXPECT_THROW(test::await(service->getAmplitude()), RecorderUnavailableError);
        EXPECT_THROW(test::await(service->getSnapshot({ QStringLiteral("u1"), {}, {}, {} })), RecorderUnavailableError);
        EXPECT_THROW(test::await(service->getInputSources()), RecorderUnavailableError);
    }
    // None of the failed calls may touch the hold. A start that reached no recorder must not keep
    // the update gate shut.
    EXPECT_EQ(hold.calls, 0);
}

} // namespace
} // namespace tavoni
