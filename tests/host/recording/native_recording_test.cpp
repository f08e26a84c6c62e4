/*
 * Drives the recorder through its method calls against a scripted sound server and checks the
 * replies, the pushed snapshots, the manifest and the captured audio. The recorder tests share one
 * fixture: a ScriptedServer holds flags that a test flips to cause trouble, a ScriptedBackend on
 * that server feeds the recorder, and a running count of encoded samples tells the test when audio
 * exists. Server, backend and environment have to be in place before make() builds the recorder,
 * and a session can start only after that. WorkerGate parks the worker so that requests pile up
 * behind it. The last tests exercise the mixer input, the argument helpers and the media library's
 * log without a recorder.
 */
#include "host/recording/aac_capture_writer.h"
#include "host/recording/capture_folder.h"
#include "host/recording/capture_manifest.h"
#include "host/recording/libav.h"
#include "host/recording/recorder_arguments.h"
#include "platform/log/log.h"
#include "tests/host/recording/capture_test_support.h"
#include "tests/host/recording/recorder_fixture.h"
#include "tests/host/recording/scripted_input.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QElapsedTimer>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tavoni;
using namespace tavoni::testing;
using namespace std::chrono_literals;

/// Holds the worker inside a listing until released, so tests can fill the queue behind it.
struct WorkerGate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    // Stays true once set, so a later listing passes straight through hold() and a release that
    // comes before the worker arrives is not lost.
    bool open = false;

    // Runs on the worker through ScriptedServer::onList. It announces itself first and then waits;
    // the wait gives up the mutex, so the test can read `entered` and call release() meanwhile.
    void hold()
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void awaitEntered()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

class Recorder : public RecorderFixture
{
protected:
    void SetUp() override
    {
        RecorderFixture::SetUp();
        m_server = std::make_shared<ScriptedServer>();
        // The backend shares the server with the fixture, so a test can change the server's flags
        // while a recording is running.
        m_backend = std::make_unique<ScriptedBackend>(m_server);
    }
    void TearDown() override
    {
        // Must come before the base class tears down: a worker still parked in hold() waits
        // without a time limit, and whatever waits for that worker would hang with it.
        if (m_gate)
            m_gate->release();
        RecorderFixture::TearDown();
    }

    // Builds the recorder on the current m_backend, so a test that wants another backend has to
    // replace it first. A samplesEncoded callback passed in the environment is overwritten by the
    // fixture's counter.
    void make(RecorderEnvironment environment = {})
    {
        environment.samplesEncoded = [this](std::int64_t n) { m_encoded += n; };
        makeRecorder(*m_backend, std::move(environment));
    }
    /// A recording of the scripted microphone that is running and has encoded its first audio.
    QString startRecording(int n = 1, EncodableValue maxSeconds = 3600)
    {
        const QString id = asset(n);
        const EncodableValue snapshot = ok(QStringLiteral("start"), startArguments(id, microphone(), maxSeconds));
        EXPECT_EQ(snapshot.stringAt(u"state"), u"recording");
        // 441 samples are 10 ms at 44,100 Hz, the one whole period a session needs before it can
        // end with audio.
        awaitEncoded(441);
        return id;
    }
    /// Waits until the worker has encoded `samples` in all. The scripted microphone delivers whole 10 ms periods,
    /// so a session that ends sooner after its start than one period holds no audio and cannot be salvaged.
    void awaitEncoded(std::int64_t samples)
    {
        // The count runs over all recordings of a test and is not reset by a new start. A second
        // recording would pass this wait at once on the first one's samples unless m_encoded is
        // set back to 0.
        EXPECT_TRUE(test::spinUntil([&] { return m_encoded.load() >= samples; })) << m_encoded.load();
    }
    /// Holds the worker in a "getInputSources" call that is sent now.
    QCoro::Task<MethodReply> holdWorker()
    {
        m_gate = std::make_unique<WorkerGate>();
        // The callback keeps a bare pointer, so the gate has to stay in m_gate for as long as the
        // worker may be inside a listing.
        m_server->onList = [gate = m_gate.get()] { gate->hold(); };
        // The call is sent but not awaited, because it cannot be answered before release(). The
        // caller gets the task and can await it afterwards.
        QCoro::Task<MethodReply> held = m_app.invoke(QStringLiteral("getInputSources"));
        // Returns only once the worker sits in the listing. Without this wait, requests sent next
        // could still be taken by a free worker instead of queueing. `entered` is read under the
        // gate's mutex because the worker writes it.
        const bool entered = test::spinUntil([&] {
            std::lock_guard lock(m_gate->mutex);
            return m_gate->entered;
        });
        EXPECT_TRUE(entered);
        return held;
    }

    std::shared_ptr<ScriptedServer> m_server;
    std::unique_ptr<ScriptedBackend> m_backend;
    std::unique_ptr<WorkerGate> m_gate;
    // Atomic because the encoder callback adds to it while the test thread polls it.
    std::atomic<std::int64_t> m_encoded { 0 };
};

TEST_F(Recorder, RecordsPausesResumesAndStopsWithoutThePausedTime)
{
    make();
    QElapsedTimer stretch;
    stretch.start();
    const QString id = startRecording();
    // Start publishes two snapshots, "preparing" with revision 1 and "recording" with revision 2;
    // both have been pushed by the time start has answered and audio is encoded.
    ASSERT_GE(pushed.size(), 2u);
    EXPECT_EQ(pushed[0].stringAt(u"state"), u"preparing");
    EXPECT_EQ(pushed[0].intAt(u"revision"), 1);
    EXPECT_EQ(pushed[1].stringAt(u"state"), u"recording");
    EXPECT_EQ(pushed[1].intAt(u"revision"), 2);
    EXPECT_EQ(pushed[1][u"inputStatus"], EncodableValue(mapOf({ { "microphone", "active" } })));

    // Each stretch's length is bracketed: at least the time between the answer that began it and the call that
    // ended it, at most the time from the call that began it to the answer that ended it.
    QElapsedTimer atLeast;
    atLeast.start();
    // A condition that stays false turns spinUntil into a plain wait of the given time.
    test::spinUntil([] { return false; }, 600ms);
    std::int64_t shortestMs = atLeast.elapsed();
    EXPECT_TRUE(ok(QStringLiteral("pause"), session(id)).isNull());
    std::int64_t longestMs = stretch.elapsed();
    EXPECT_TRUE(ok(QStringLiteral("pause"), session(id)).isNull()) << "a second pause changes nothing";
    EXPECT_EQ(ok(QStringLiteral("getAmplitude")), EncodableValue(0));
    EXPECT_EQ(awaitPushed(QStringLiteral("paused"))[u"userPaused"], EncodableValue(true));
    EXPECT_EQ(refusal(QStringLiteral("pause"), session(QStringLiteral("other"))), u"녹음 세션이 일치하지 않습니다.");
    // The pause is far longer than the 100 ms of slack in the upper bound below, so a recorder
    // that counted paused time would overshoot it by about 1.4 s.
    test::spinUntil([] { return false; }, 1500ms);
    stretch.restart();
    EXPECT_TRUE(ok(QStringLiteral("resume"), session(id)).isNull());
    atLeast.restart();
    // Unlike a repeated pause, which is accepted silently, a resume of a running session is an
    // error.
    EXPECT_EQ(refusal(QStringLiteral("resume"), session(id)), u"일시정지한 녹음이 아닙니다.");
    test::spinUntil([] { return false; }, 600ms);
    EXPECT_GT(ok(QStringLiteral("getAmplitude")).toInt().value_or(0), 10'000);
    shortestMs += atLeast.elapsed();

    const EncodableValue done = ok(QStringLiteral("stop"), session(id));
    longestMs += stretch.elapsed();
    EXPECT_EQ(done.stringAt(u"state"), u"completed");
    EXPECT_TRUE(done[u"error"].isNull());
    EXPECT_TRUE(done[u"interruptionReason"].isNull());
    // The manifest on disk has to equal the answer field by field, so a later restore sees the
    // same final state as the caller of stop.
    EXPECT_EQ(readCaptureManifest(capturePath(id)), *done.getIf<EncodableMap>());
    // As long as it ran, never the paused 1.5 s in addition. The salvaged length counts whole AAC frames: the
    // encoder's lead-in and the last padded frame add up to about 50 ms, and each stretch may end up to one
    // 10 ms period short.
    EXPECT_LT(done.intAt(u"durationMs").value_or(0), longestMs + 100);
    EXPECT_GT(done.intAt(u"durationMs").value_or(0), shortestMs - 100);
    // The finished capture is the recording: kept once, with no copy beside it.
    EXPECT_TRUE(done[u"recoveryPath"].isNull());
    EXPECT_FALSE(std::filesystem::exists(recoveredPathOf(capturePath(id))));
    EXPECT_EQ(done.intAt(u"validBytes"), std::int64_t(std::filesystem::file_size(capturePath(id))));
    const DecodedCapture decoded = decodeCapture(done.stringAt(u"filePath").toStdString());
    EXPECT_GT(toneAmplitude(decoded.samples, 440.0), 0.3);
    // The ending is delivered twice, as the reply and as a push, and both carry the same snapshot.
    EXPECT_EQ(done, awaitPushed(QStringLiteral("completed")));
    EXPECT_FALSE(recorder->isActive());
    EXPECT_EQ(ok(QStringLiteral("stop"), session(id)), done) << "an ended session is answered as it stands";
}

TEST_F(Recorder, AStopBeforeTheFirstPeriodArrivedEndsTheSessionForWantOfAudio)
{
    // The clock moves only when the test says, so the stop lands exactly where the case puts it.
    auto now = std::make_shared<std::atomic<Ticks100ns>>(5 * kTicksPerSecond);
    // Backend and recorder get the same clock; the audio the backend offers and the times the
    // recorder takes would otherwise not belong together.
    const MonotonicClock clock = [now] { return now->load(); };
    m_backend = std::make_unique<ScriptedBackend>(m_server, clock);
    make({ .monotonic = clock });
    struct Case
    {
        // How far the clock moves between start and stop. With 0 no whole 10 ms period exists and
        // the session fails; with exactly 10 ms one period exists, which is enough to complete.
        Ticks100ns played;
        const char *state;
        // Null where the stop is expected to succeed.
        const char *error;
    };
    int n = 60;
    for (const Case &c : { Case { 0, "failed", "온전한 녹음 프레임이 없습니다." },
             Case { 10 * kTicksPerMillisecond, "completed", nullptr } }) {
        const QString id = asset(++n);
        ok(QStringLiteral("start"), startArguments(id, microphone()));
        *now += c.played;
        const MethodReply reply = call(QStringLiteral("stop"), session(id));
        // A failed stop answers with an error instead of a snapshot, so the final state has to be
        // read from the last push in both cases.
        const EncodableValue ended = pushed.back();
        EXPECT_EQ(ended.stringAt(u"sessionId"), id);
        EXPECT_EQ(ended.stringAt(u"state").toStdString(), c.state);
        if (c.error) {
            ASSERT_TRUE(reply.isError());
            EXPECT_EQ(reply.error().code, u"AUDIO_SOURCE_UNAVAILABLE");
            EXPECT_EQ(reply.error().message.value_or(QString()).toStdString(), c.error);
            EXPECT_EQ(ended.stringAt(u"error").toStdString(), c.error);
        } else {
            ASSERT_TRUE(reply.isSuccess());
            EXPECT_GT(ended.intAt(u"durationMs").value_or(0), 0);
        }
        EXPECT_FALSE(recorder->isActive());
    }
}

// Several cases carry two faults at once, and the expected text shows which check comes first. The
// order is ids, path, existing capture or manifest, input, kind, then length. A bad kind with
// length 0, for example, is answered for the kind.
TEST_F(Recorder, StartChecksRunInOrderAndTheFirstFailingOneAnswers)
{
    make();
    int n = 10;
    // Takes the map by value, so changing one argument for a case leaves the map it came from
    // untouched.
    const auto with = [&](EncodableMap arguments, const char *key, EncodableValue value) {
        arguments[EncodableValue(key)] = std::move(value);
        return arguments;
    };
    // Each case gets an asset number of its own, so nothing on disk from another case can set off
    // the check for an existing capture.
    const auto fresh = [&] { return asset(++n); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const EncodableMap badKind = mapOf({ { "kind", "camera" } });

    struct Case
    {
        const char *name;
        EncodableMap arguments;
        const char *text;
    };
    const QString existing = fresh();
    std::filesystem::create_directories(capturePath(existing).parent_path());
    writeBytes(capturePath(existing), "x");
    const QString fifo = fresh();
    std::filesystem::create_directories(capturePath(fifo).parent_path());
    // Opening a FIFO for reading normally blocks until a writer appears. A recorder that opened
    // this manifest to inspect it would hang here instead of answering.
    ASSERT_EQ(::mkfifo(manifestPathOf(capturePath(fifo)).c_str(), 0600), 0);

    // The numbers sit on the edges. 86,401 is one second over a day, and 4,294,967,296 is 2^32,
    // which would become 0 if narrowed to 32 bits. The test's own process id plus 0.7 is cut back
    // to the id itself and must still be recognised as the own process.
    const std::vector<Case> cases = {
        { "bad id before a missing input", with(startArguments(fresh(), {}), "sessionId", "a b"),
            "녹음 계정·세션·원본 ID가 올바르지 않습니다." },
        { "path of another asset",
            with(startArguments(fresh(), microphone()), "filePath",
                QString::fromStdString(capturePath(asset(99)).string())),
            "앱 원본 보관소의 녹음 경로가 아닙니다." },
        { "existing capture before a bad kind", startArguments(existing, badKind),
            "기존 녹음 원본을 덮어쓸 수 없습니다." },
        { "a FIFO manifest is refused unopened", startArguments(fifo, microphone()),
            "기존 녹음 원본을 덮어쓸 수 없습니다." },
        { "input missing", with(startArguments(fresh(), {}), "input", "microphone"), "녹음 입력을 선택해주세요." },
        { "bad kind before a bad length", startArguments(fresh(), badKind, 0), "지원하지 않는 녹음 입력입니다." },
        { "length 0", startArguments(fresh(), microphone(), 0), "녹음 최대 시간이 올바르지 않습니다." },
        { "length 86,401", startArguments(fresh(), microphone(), 86'401), "녹음 최대 시간이 올바르지 않습니다." },
        { "length 86,401.0", startArguments(fresh(), microphone(), 86'401.0), "녹음 최대 시간이 올바르지 않습니다." },
        { "length NaN", startArguments(fresh(), microphone(), nan), "녹음 최대 시간이 올바르지 않습니다." },
        { "length infinite", startArguments(fresh(), microphone(), inf), "녹음 최대 시간이 올바르지 않습니다." },
        { "length 1e300", startArguments(fresh(), microphone(), 1e300), "녹음 최대 시간이 올바르지 않습니다." },
        { "length -1e300", startArguments(fresh(), microphone(), -1e300), "녹음 최대 시간이 올바르지 않습니다." },
        { "length as text", startArguments(fresh(), microphone(), "3600"), "녹음 최대 시간이 올바르지 않습니다." },
        { "application NaN", startArguments(fresh(), mapOf({ { "kind", "application" }, { "processId", nan } })),
            "녹음할 앱을 다시 선택해주세요." },
        { "application 1e300", startArguments(fresh(), mapOf({ { "kind", "application" }, { "processId", 1e300 } })),
            "녹음할 앱을 다시 선택해주세요." },
        { "application 0", startArguments(fresh(), mapOf({ { "kind", "application" }, { "processId", 0 } })),
            "녹음할 앱을 다시 선택해주세요." },
        { "application 2^32",
            startArguments(fresh(), mapOf({ { "kind", "application" }, { "processId", std::int64_t(4'294'967'296) } })),
            "녹음할 앱을 다시 선택해주세요." },
        { "own process",
            startArguments(fresh(), mapOf({ { "kind", "application" }, { "processId", double(::getpid()) + 0.7 } })),
            "녹음할 앱을 다시 선택해주세요." },
        { "a process that is gone",
            startArguments(fresh(), mapOf({ { "kind", "application" }, { "processId", 4'000'000 } })),
            "선택한 앱에 접근할 수 없습니다." },
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusal(QStringLiteral("start"), c.arguments).toStdString(), c.text) << c.name;
    // None of the refused starts may have left a recording running.
    EXPECT_TRUE(pushed.empty() || pushed.back().stringAt(u"state") != u"recording");
    // A failure after the set-up ended that session as failed and pushed it before answering.
    EXPECT_EQ(pushed.back().stringAt(u"state"), u"failed");
    EXPECT_EQ(pushed.back().stringAt(u"error"), u"선택한 앱에 접근할 수 없습니다.");
    EXPECT_EQ(pushed.back().stringAt(u"interruptionReason"), u"input_unavailable");

    // Lengths are cut toward zero before the range check.
    const QString cut = fresh();
    // 86,400.9 becomes 86,400, the longest length allowed, while the 86,401.0 above stays too
    // long.
    EXPECT_EQ(
        ok(QStringLiteral("start"), startArguments(cut, microphone(), 86'400.9)).stringAt(u"state"), u"recording");
    EXPECT_EQ(refusal(QStringLiteral("start"), startArguments(fresh(), microphone())), u"이미 녹음 중입니다.");
    // Sent with call() instead of ok() because the reply is not checked: this session is stopped
    // right after its start and may hold no whole period of audio, which makes stop answer with an
    // error.
    call(QStringLiteral("stop"), session(cut));
    const QString fraction = fresh();
    EXPECT_EQ(
        ok(QStringLiteral("start"), startArguments(fraction, microphone(), 3600.9)).stringAt(u"state"), u"recording");
    call(QStringLiteral("cancel"), session(fraction));
}

// No call ends this session; the recorder does so when the limit is reached. One second at 44,100
// Hz is 44,100 samples, and the count must match exactly, so a period that crosses the limit may
// not be encoded past it.
TEST_F(Recorder, RecordsExactlyTheMaximumLengthThenCompletes)
{
    make();
    const QString id = startRecording(1, 1);
    const EncodableValue done = awaitPushed(QStringLiteral("completed"));
    ASSERT_FALSE(done.isNull());
    EXPECT_EQ(m_encoded.load(), 44'100);
    EXPECT_FALSE(recorder->isActive());
    // A stop that arrives after the recorder has ended the session on its own is answered with the
    // finished state, not refused.
    EXPECT_EQ(ok(QStringLiteral("stop"), session(id)).stringAt(u"state"), u"completed");
}

TEST_F(Recorder, AnswersSnapshotsToTheirOwnerOnly)
{
    make();
    // An empty path is sent as null, as is the asset id, so these calls ask about the current
    // session by owner and session id.
    const auto ask = [&](const char *owner, const char *sessionId, const QString &filePath = {}) {
        return ok(QStringLiteral("getSnapshot"),
            mapOf({ { "ownerUserId", owner }, { "sessionId", sessionId },
                { "filePath", filePath.isEmpty() ? EncodableValue() : EncodableValue(filePath) },
                { "assetId", EncodableValue() } }));
    };
    EXPECT_TRUE(ask(kOwner, "").isNull()) << "no session yet";
    // An empty id must not count as a match for having no session.
    EXPECT_EQ(refusal(QStringLiteral("stop"), mapOf({ { "sessionId", "" } })), u"녹음 세션이 일치하지 않습니다.");

    const QString id = startRecording();
    // Kept in a variable because ask() takes a bare character pointer, which must stay valid
    // during the call.
    const QByteArray idBytes = id.toLatin1();
    test::spinUntil([] { return false; }, 200ms);
    EXPECT_EQ(ask(kOwner, "").stringAt(u"state"), u"recording");
    EXPECT_EQ(ask(kOwner, idBytes.constData()).stringAt(u"sessionId"), id);
    EXPECT_TRUE(ask("", "").isNull());
    EXPECT_TRUE(ask("user-8", "").isNull());
    EXPECT_TRUE(ask(kOwner, "other").isNull());

    ok(QStringLiteral("stop"), session(id));
    // While a session runs, a wrong id is answered with null. Once it has ended the id no longer
    // matters, but the owner still does.
    EXPECT_EQ(ask(kOwner, "whatever").stringAt(u"state"), u"completed") << "the last session, session id not consulted";
    EXPECT_TRUE(ask("user-8", "").isNull());
    EXPECT_EQ(refusal(QStringLiteral("record"), {}), u"지원하지 않는 녹음 명령입니다.");
}

// Sends one request more than may wait while the worker is parked. The parked listing has already
// left the queue, so exactly kMaxWaiting requests fit behind it and the last one is turned away.
TEST_F(Recorder, RefusesTheThirtyThirdWaitingRequestAndAnswersTheOthersInOrder)
{
    make();
    QCoro::Task<MethodReply> held = holdWorker();
    std::vector<int> answered;
    std::vector<QString> codes(NativeRecording::kMaxWaiting + 1);
    std::vector<QCoro::Task<void>> calls;
    for (int i = 0; i <= int(NativeRecording::kMaxWaiting); ++i) {
        // The coroutine receives everything as parameters and captures nothing. The closure is a
        // temporary that is gone after this statement, while parameters are copied into the
        // coroutine's frame and live until it ends. The two vectors are passed by pointer and have
        // to outlive the calls.
        calls.push_back([](channels::MethodChannel channel, int index, std::vector<int> *order,
                            std::vector<QString> *codes) -> QCoro::Task<void> {
            const MethodReply reply = co_await channel.invoke(QStringLiteral("getAmplitude"));
            order->push_back(index);
            (*codes)[std::size_t(index)] = reply.isError() ? reply.error().code : QString();
        }(m_app, i, &answered, &codes));
    }
    ASSERT_TRUE(test::spinUntil([&] { return !answered.empty(); }));
    // Gives other replies the chance to arrive before the check that only the last request was
    // answered.
    test::drainEvents();
    EXPECT_EQ(answered, std::vector<int> { int(NativeRecording::kMaxWaiting) }) << "refused at once";
    EXPECT_EQ(codes.back(), u"native_recording");

    m_gate->release();
    ASSERT_TRUE(test::spinUntil([&] { return answered.size() == codes.size(); }));
    // answered[0] is the refused request, so the accepted request i is found at i + 1.
    for (int i = 0; i < int(NativeRecording::kMaxWaiting); ++i) {
        EXPECT_EQ(answered[std::size_t(i) + 1], i);
        EXPECT_TRUE(codes[std::size_t(i)].isEmpty());
    }
    EXPECT_TRUE(test::await(std::move(held)).isSuccess());
}

// Sleep and quit come from the system and the program and have no caller who could be refused and
// try again, so the limit on waiting requests must not apply to them.
TEST_F(Recorder, QuitAndSleepAreTakenEvenWhenTheQueueIsFull)
{
    make();
    const QString first = startRecording(1);
    int quitReady = 0;
    QObject::connect(recorder.get(), &NativeRecording::quitReady, [&] { ++quitReady; });
    QCoro::Task<MethodReply> held = holdWorker();
    std::vector<QCoro::Task<MethodReply>> filler;
    for (std::size_t i = 0; i < NativeRecording::kMaxWaiting; ++i)
        filler.push_back(m_app.invoke(QStringLiteral("getAmplitude")));
    test::drainEvents();
    // Proves that the queue really is full before the two notices are sent.
    EXPECT_EQ(test::await(m_app.invoke(QStringLiteral("getAmplitude"))).error().code, u"native_recording");

    // Sleep is sent before quit, and the session has to end for the first of them: as "recovered"
    // with the sleep message, not as "completed", which is how quit ends a recording.
    recorder->notifySleep();
    recorder->requestQuit();
    m_gate->release();
    ASSERT_TRUE(test::spinUntil([&] { return quitReady == 1; }));
    const EncodableValue slept = awaitPushed(QStringLiteral("recovered"));
    EXPECT_EQ(slept.stringAt(u"sessionId"), first);
    EXPECT_EQ(slept.stringAt(u"error"), u"컴퓨터가 잠들어 녹음이 중단되었습니다.");
    EXPECT_FALSE(recorder->isActive());
}

// A paused session captures nothing but is still open. Quit has to finish it as an ordinary
// "completed" recording and report quitReady once that is done.
TEST_F(Recorder, QuitFinishesAPausedRecordingFirst)
{
    make();
    const QString id = startRecording();
    ok(QStringLiteral("pause"), session(id));
    int quitReady = 0;
    QObject::connect(recorder.get(), &NativeRecording::quitReady, [&] { ++quitReady; });
    recorder->requestQuit();
    ASSERT_TRUE(test::spinUntil([&] { return quitReady == 1; }));
    EXPECT_EQ(awaitPushed(QStringLiteral("completed")).stringAt(u"sessionId"), id);
}

TEST_F(Recorder, AFailedPauseEndsTheSessionAndPushesItBeforeAnswering)
{
    make();
    const QString id = startRecording();
    // Leaves enough audio in the capture for the session to be salvaged, so it ends as "recovered"
    // and not as "failed".
    test::spinUntil([] { return false; }, 300ms);
    // Set only after the start, so the pause is the first step that meets a stream which cannot be
    // stopped.
    m_server->failStop = true;
    const MethodReply reply = call(QStringLiteral("pause"), session(id));
    ASSERT_TRUE(reply.isError());
    EXPECT_EQ(reply.error().code, u"AUDIO_IO_ERROR");
    // The reply has been received at this point, so a snapshot sent only after it could still be
    // absent from `pushed`.
    ASSERT_FALSE(pushed.empty()) << "the snapshot arrives before the answer";
    const EncodableValue ended = pushed.back();
    EXPECT_EQ(ended.stringAt(u"state"), u"recovered");
    EXPECT_EQ(ended.stringAt(u"error"), reply.error().message.value_or(QString()));
    EXPECT_FALSE(recorder->isActive());
    EXPECT_EQ(refusal(QStringLiteral("resume"), session(id)), u"일시정지한 녹음이 아닙니다.");
}

TEST_F(Recorder, AResumeWhosePublicationFailsEndsTheSession)
{
    make();
    const QString id = startRecording();
    test::spinUntil([] { return false; }, 300ms);
    ok(QStringLiteral("pause"), session(id));
    // The manifest can no longer be written: its pending file is a link.
    std::filesystem::create_symlink("/nowhere", pendingManifestPathOf(capturePath(id)));
    // The resume has to write the manifest, meets the link left in place of the pending file and
    // must refuse to write through it.
    const QString text = refusal(QStringLiteral("resume"), session(id));
    EXPECT_EQ(text, u"녹음 상태 임시 파일이 올바르지 않습니다.");
    const EncodableValue ended = pushed.back();
    EXPECT_EQ(ended.stringAt(u"state"), u"recovered");
    // The link is still there when the failed session is to be saved, so that write fails as well.
    // The first error stays in front and the note about the unsaved state is appended to it.
    EXPECT_EQ(ended.stringAt(u"error"), text + QStringLiteral(" 녹음 상태 저장에도 실패했습니다."));
    EXPECT_FALSE(recorder->isActive());
}

TEST_F(Recorder, AFinishThatFailsAtTheMaximumLengthIsPublishedOnce)
{
    make();
    // Set before the start, which still succeeds. The failure shows only when the recorder stops
    // the stream at the one-second limit.
    m_server->failStop = true;
    const QString id = startRecording(1, 1);
    const EncodableValue ended = awaitPushed(QStringLiteral("recovered"));
    ASSERT_FALSE(ended.isNull());
    // Leaves time for a second ending to show up, since the count below could otherwise be taken
    // too early.
    test::spinUntil([] { return false; }, 300ms);
    int endings = 0;
    for (const EncodableValue &snapshot : pushed)
        endings += snapshot.stringAt(u"state") == u"recovered" || snapshot.stringAt(u"state") == u"failed";
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(readCaptureManifest(capturePath(id)), *ended.getIf<EncodableMap>());
}

TEST_F(Recorder, CaptureTroublesEndTheRecordingWithTheAudioKept)
{
    struct Case
    {
        // A pointer to a member, so one loop body can raise a different flag of the server for
        // each case.
        std::atomic<bool> ScriptedServer::*trouble;
        const char *text;
    };
    for (const Case &c :
        { Case { &ScriptedServer::defaultChanged, "기본 오디오 장치가 바뀌었습니다. 입력을 다시 선택해주세요." },
            Case { &ScriptedServer::stalled, "선택한 입력에서 음성 프레임이 들어오지 않습니다." } }) {
        pushed.clear();
        // The recorder works on the fixture's backend by reference, so it has to go before that
        // backend is replaced below.
        recorder.reset();
        m_server = std::make_shared<ScriptedServer>();
        m_backend = std::make_unique<ScriptedBackend>(m_server);
        // Without this the second round would pass its waits on the first round's samples and
        // raise the trouble before its own audio exists.
        m_encoded = 0;
        make();
        // Static, so it keeps counting across the rounds of the loop and the two cases record
        // assets 41 and 42.
        static int n = 40;
        startRecording(++n);
        // 11,025 samples are 250 ms, which is why more than 200 ms can be demanded of the salvaged
        // recording.
        awaitEncoded(44'100 / 4);
        (*m_server.*c.trouble) = true;
        const EncodableValue ended = awaitPushed(QStringLiteral("recovered"));
        EXPECT_EQ(ended.stringAt(u"error").toStdString(), c.text);
        EXPECT_GT(ended.intAt(u"durationMs").value_or(0), 200);
        // By the time the ending is pushed, the streams and the server connection must already be
        // closed.
        EXPECT_EQ(m_server->streamsOpen.load(), 0);
        EXPECT_EQ(m_server->connections.load(), 0);
    }
}

// Builds by hand what a killed recorder leaves behind: a capture written up to a checkpoint and a
// manifest that still says "recording". Asking for its snapshot with the full ids then triggers
// the restore.
TEST_F(Recorder, RestoresAKilledRecordingOnlyForItsOwner)
{
    make();
    const QString id = asset(3);
    const std::filesystem::path capture = capturePath(id);
    std::filesystem::create_directories(capture.parent_path());
    {
        AacCaptureWriter writer;
        writer.open(capture);
        writer.writeSamples(toneSamples(44'100));
        writer.checkpoint();
        // Leaves the capture at its checkpoint without finishing it. The enclosing block also ends
        // the writer before anything else touches the file.
        writer.abandon();
    }
    EncodableMap manifest = idsOf(id);
    manifest[EncodableValue("state")] = EncodableValue("recording");
    // An arbitrary count to continue from: the restore has to publish revision 8, not start again
    // at 1.
    manifest[EncodableValue("revision")] = EncodableValue(std::int64_t(7));
    manifest[EncodableValue("startedAt")] = EncodableValue("2025-03-04T01:02:03.045Z");
    manifest[EncodableValue("input")] = EncodableValue(microphone());
    manifest[EncodableValue("sourceLocation")] = EncodableValue(makeSourceLocation(capture));
    writeCaptureManifest(capture, manifest);

    const QString before = startRecording(4);
    EXPECT_TRUE(ok(QStringLiteral("getSnapshot"), idsOf(id)).isNull()) << "no restore while a session runs";
    ok(QStringLiteral("stop"), session(before));

    EncodableMap stranger = idsOf(id);
    stranger[EncodableValue("ownerUserId")] = EncodableValue("user-8");
    // The stranger names the right session, asset and path, so the owner alone decides the
    // refusal.
    EXPECT_EQ(refusal(QStringLiteral("getSnapshot"), stranger), u"녹음 소유자·세션·원본 경로가 일치하지 않습니다.");
    EXPECT_EQ(ok(QStringLiteral("getSnapshot"), mapOf({ { "ownerUserId", kOwner } })).stringAt(u"sessionId"), before)
        << "a refused restore leaves the session as it was";

    const EncodableValue restored = ok(QStringLiteral("getSnapshot"), idsOf(id));
    EXPECT_EQ(restored.stringAt(u"state"), u"recovered");
    EXPECT_EQ(restored.intAt(u"revision"), 8);
    EXPECT_EQ(readCaptureManifest(capture), *restored.getIf<EncodableMap>());
    EXPECT_EQ(pushed.back(), restored);
    // After the restore the salvaged session takes the place of the earlier one, so asking by
    // owner alone now returns it.
    EXPECT_EQ(ok(QStringLiteral("getSnapshot"), mapOf({ { "ownerUserId", kOwner } })), restored);
}

TEST_F(Recorder, RestoreRefusesAFifoWithoutOpeningIt)
{
    make();
    // One file of the pair is a FIFO in each round and the other an ordinary file, so both the
    // manifest and the capture are checked for their type. A recorder that opened either one for
    // reading would block.
    for (const bool manifestIsFifo : { true, false }) {
        const QString id = asset(manifestIsFifo ? 5 : 6);
        const std::filesystem::path capture = capturePath(id);
        std::filesystem::create_directories(capture.parent_path());
        if (manifestIsFifo) {
            writeBytes(capture, "x");
            ASSERT_EQ(::mkfifo(manifestPathOf(capture).c_str(), 0600), 0);
        } else {
            ASSERT_EQ(::mkfifo(capture.c_str(), 0600), 0);
            EncodableMap manifest = idsOf(id);
            manifest[EncodableValue("sourceLocation")] = EncodableValue(makeSourceLocation(capture));
            writeCaptureManifest(capture, manifest);
        }
        const MethodReply reply = call(QStringLiteral("getSnapshot"), idsOf(id));
        EXPECT_TRUE(reply.isError()) << manifestIsFifo;
    }
    // Neither refused restore may leave a session behind.
    EXPECT_TRUE(ok(QStringLiteral("getSnapshot"), mapOf({ { "ownerUserId", kOwner } })).isNull());
}

TEST_F(Recorder, AnswersEveryCallWithTheStartUpFailureWhenTheEncoderIsMissing)
{
    make({ .encoderName = "no-such-encoder" });
    // "getAmplitude" has no use for an encoder, so its refusal shows that the start-up failure is
    // remembered and answers calls of either kind.
    for (const char *method : { "getInputSources", "getAmplitude" }) {
        const QString text = refusal(QString::fromLatin1(method), {});
        // Only the text up to the error code is compared; the code itself is left open.
        EXPECT_TRUE(text.startsWith(QStringLiteral("음성 압축 서비스 초기화 실패 (0x"))) << text.toStdString();
    }
}

// The program asks its question about the encoder elsewhere (a child of its own); the answer counts as the recorder's
// own check does, asked once.
TEST_F(Recorder, TakesTheEnvironmentsAnswerAboutTheEncoderAskedOnce)
{
    std::atomic<int> asked = 0;
    // Denies exactly the encoder "aac" and counts the questions. Two calls follow but the count
    // must stay at 1, so the answer is kept and not asked for again with each request.
    make({ .hasEncoder = [&asked](const std::string &name) {
        ++asked;
        return name != "aac";
    } });
    for (const char *method : { "getInputSources", "getAmplitude" }) {
        const QString text = refusal(QString::fromLatin1(method), {});
        EXPECT_TRUE(text.startsWith(QStringLiteral("음성 압축 서비스 초기화 실패 (0x"))) << text.toStdString();
    }
    EXPECT_EQ(asked.load(), 1);
}

TEST_F(Recorder, ListsTheInputSources)
{
    m_server->applications = { { 4242, "강의 앱" } };
    make();
    const EncodableValue sources = ok(QStringLiteral("getInputSources"));
    EXPECT_EQ(sources[u"microphones"],
        EncodableValue(EncodableList { mapOf({ { "id", "mic" }, { "name", "스크립트 마이크" } }) }));
    EXPECT_EQ(sources[u"applications"],
        EncodableValue(EncodableList { mapOf({ { "id", std::int64_t(4242) }, { "name", "강의 앱" } }) }));
    EXPECT_EQ(sources[u"supportsSystemAudio"], EncodableValue(true));
    // The listing that succeeded just before must not be answered again from memory: the next call
    // has to ask the server and report that it cannot be reached.
    m_server->unreachable = true;
    EXPECT_EQ(refusal(QStringLiteral("getInputSources"), {}), u"마이크 조회 실패 (0x6)");
}

// The mixer confirms audio only as far as its inputs have delivered. An input stopped before its
// first packet will never deliver, so flushTail() has to release its slot or the other input's
// sound would never be confirmed.
TEST(CaptureInput, AStretchStoppedBeforeItsFirstPacketNoLongerHoldsTheMixBack)
{
    std::atomic<Ticks100ns> now { 1'000 * kTicksPerMillisecond };
    const MonotonicClock clock = [&] { return now.load(); };
    auto server = std::make_shared<ScriptedServer>();
    CaptureMixer mixer;
    mixer.reset(0, 2);
    CaptureInput quiet(std::make_unique<ScriptedStream>(server, 440.0, false, clock), clock);
    CaptureInput playing(std::make_unique<ScriptedStream>(server, 660.0, false, clock), clock);
    quiet.start(now, 0);
    // Stopped at the same clock value at which it started, so no period can have been captured.
    quiet.stop();
    playing.start(now, 0);
    // Fifty steps of 10 ms give the second input half a second of audio.
    for (int step = 0; step < 50; ++step) {
        now += 10 * kTicksPerMillisecond;
        playing.pump(mixer, 1);
    }
    quiet.pump(mixer, 0);
    EXPECT_EQ(mixer.confirmedPosition(), 0) << "the quiet input holds the mix back";
    // Flushing declares that no more audio will come from an input, which cannot be said while it
    // runs. resetBuffer() below keeps to the same rule.
    EXPECT_THROW(playing.flushTail(mixer, 1), std::runtime_error) << "a running input";
    quiet.flushTail(mixer, 0);
    EXPECT_EQ(mixer.confirmedPosition(), mixer.slotWritePosition(1));
    EXPECT_GT(mixer.confirmedPosition(), 10'000);
    EXPECT_NO_THROW(quiet.resetBuffer());
    EXPECT_THROW(playing.resetBuffer(), std::runtime_error);
}

// Two kinds of failure are told apart. A number with no whole value in 64 bits gives no result,
// while something that is not a number, such as text, null or true, gives 0, which the range check
// of a recording length then refuses.
TEST(RecorderArguments, WholeNumbersAreCutTowardZeroAndNumbersWithoutOneAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 9223372036854775808.0 is 2^63, one more than the largest 64-bit signed value. That largest
    // value cannot be held by a double and rounds up to this one, so a check that compares with
    // "greater than" instead of "at least" would let it through.
    const std::vector<std::pair<EncodableValue, std::optional<std::int64_t>>> cases = {
        { 3600.9, 3600 },
        { -2.7, -2 },
        { 86'401, 86'401 },
        { std::int64_t(4'294'967'296), 4'294'967'296 },
        { std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { inf, std::nullopt },
        { -inf, std::nullopt },
        { 1e300, std::nullopt },
        { -1e300, std::nullopt },
        { 9223372036854775808.0, std::nullopt },
        { EncodableValue("12"), 0 },
        { EncodableValue(), 0 },
        { true, 0 },
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(wholeNumber(value), expected);
    // Arguments that are not a map are read as an empty one, so later lookups find missing values
    // instead of failing.
    EXPECT_EQ(argumentMap(EncodableValue(EncodableList { 1 })), EncodableValue(EncodableMap {}));
    EXPECT_TRUE(flagArgument(mapOf({ { "on", true } }), u"on"));
    // Only a real boolean switches a flag on; the number 1 does not.
    EXPECT_FALSE(flagArgument(mapOf({ { "on", 1 } }), u"on"));
}

TEST(MediaLog, GoesToTheLogAsTaggedLinesNeverToStandardError)
{
    std::vector<QString> lines;
    log::setSink([&](const QString &line) { lines.push_back(line); });
    // Loading the libraries routes their log; a second call loads nothing again.
    libav();
    libav();

    // Standard error is kept aside and replaced by a pipe, so text the library writes directly to
    // descriptor 2 can be detected.
    int saved = ::dup(2);
    int pipe[2];
    // Non-blocking, because the pipe is expected to be empty and its write end is still open when
    // it is read. A blocking read would wait forever; this one returns -1.
    ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
    ::dup2(pipe[1], 2);
    // The first message has no line end and must be held back until the second one brings it. The
    // two come out as the single line "encoder said 7 twice", tagged once.
    av_log(nullptr, AV_LOG_ERROR, "encoder said %d ", 7);
    av_log(nullptr, AV_LOG_ERROR, "twice\n");
    ::dup2(saved, 2);
    ::close(saved);
    char buffer[256];
    const ssize_t leaked = ::read(pipe[0], buffer, sizeof buffer);
    ::close(pipe[0]);
    ::close(pipe[1]);
    // The sink refers to the local `lines`, so it has to be removed before this test returns.
    log::setSink({});

    EXPECT_LE(leaked, 0);
    EXPECT_EQ(lines, std::vector<QString> { QStringLiteral("[FFmpeg] encoder said 7 twice") });
}

} // namespace
