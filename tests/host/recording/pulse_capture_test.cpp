#include "host/recording/adts_frames.h"
#include "host/recording/audio_error.h"
#include "host/recording/pulse_backend.h"
#include "tests/host/recording/capture_test_support.h"
#include "tests/host/recording/recorder_fixture.h"
#include "tests/support/pulse_daemon.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using namespace tavoni;
using namespace tavoni::testing;
using namespace std::chrono_literals;

void wait(std::chrono::milliseconds time)
{
    test::spinUntil([] { return false; }, time);
}

/// Milliseconds of whole frames the capture holds on disk now (0 while it holds none).
std::uint64_t capturedMs(const std::filesystem::path &path)
{
    const QByteArray bytes = readBytes(path);
    try {
        const AdtsScan scan = scanAdtsFrames([&](std::uint64_t offset, std::uint8_t *buffer, std::size_t size) {
            const auto available = std::uint64_t(bytes.size()) > offset ? std::uint64_t(bytes.size()) - offset : 0;
            const auto n = std::min<std::uint64_t>(available, size);
            std::memcpy(buffer, bytes.constData() + offset, n);
            return static_cast<long long>(n);
        });
        return adtsDurationMs(scan.frames);
    } catch (const std::runtime_error &) {
        return 0;
    }
}

/// Tones of the scene: the microphone hears 440 Hz; two applications play 660 Hz and 1000 Hz to the speakers.
class PulseRecorder : public RecorderFixture
{
protected:
    void SetUp() override
    {
        RecorderFixture::SetUp();
        QString failure;
        ASSERT_TRUE(m_daemon.start(&failure)) << failure.toStdString();
    }
    /// Waits until the capture of `assetId` holds `ms` of audio on disk: a loaded machine's sound server runs
    /// behind the wall clock, and what a trouble must keep is what was written before it.
    void awaitCaptured(const QString &assetId, std::uint64_t ms)
    {
        const std::filesystem::path path = capturePath(assetId);
        ASSERT_TRUE(test::spinUntil([&] { return capturedMs(path) >= ms; }, 10s))
            << "the capture holds " << capturedMs(path) << " ms";
    }
    void TearDown() override
    {
        RecorderFixture::TearDown();
        if (HasFailure())
            std::cerr << "server log:\n" << m_daemon.log().toStdString() << '\n';
    }

    void make(RecorderEnvironment environment = {}) { makeRecorder(m_backend, std::move(environment)); }
    qint64 playScene()
    {
        m_daemon.play(m_daemon.tone(440, 0.5, 20), QStringLiteral("micsrc"), QStringLiteral("voice"));
        const qint64 app
            = m_daemon.play(m_daemon.tone(660, 0.5, 20), QStringLiteral("spk"), QStringLiteral("lecture")).processId();
        m_daemon.play(m_daemon.tone(1000, 0.5, 20), QStringLiteral("spk"), QStringLiteral("music"));
        wait(500ms);
        return app;
    }
    /// Records with pause and resume, stops, and hands back the salvaged copy, decoded.
    std::vector<float> recordAround(EncodableMap input)
    {
        // Each stretch's length is bracketed: at least the time between the answer that began it and the call
        // that ended it, at most the time from the call that began it to the answer that ended it.
        QElapsedTimer stretch;
        QElapsedTimer atLeast;
        const QString id = asset(1);
        stretch.start();
        const EncodableValue started = ok(QStringLiteral("start"), startArguments(id, std::move(input)));
        atLeast.start();
        EXPECT_EQ(started.stringAt(u"state"), u"recording");
        EXPECT_EQ(pushed.at(0).stringAt(u"state"), u"preparing");
        EXPECT_EQ(pushed.at(0).intAt(u"revision"), 1);
        EXPECT_EQ(started.intAt(u"revision"), 2);
        wait(1200ms);
        std::int64_t shortestMs = atLeast.elapsed();
        ok(QStringLiteral("pause"), session(id));
        std::int64_t longestMs = stretch.elapsed();
        wait(600ms);
        stretch.restart();
        ok(QStringLiteral("resume"), session(id));
        atLeast.restart();
        wait(1200ms);
        shortestMs += atLeast.elapsed();
        const EncodableValue done = ok(QStringLiteral("stop"), session(id));
        longestMs += stretch.elapsed();
        EXPECT_EQ(done.stringAt(u"state"), u"completed") << done.stringAt(u"error").toStdString();
        // The pause is not among it; whole AAC frames add about 50 ms. A stop reads what the server still held,
        // and late first audio is placed at its capture time. A loaded machine's sound server runs behind the wall
        // clock (the two stretches came out up to about 340 ms short under a full parallel test run), so the lower
        // bound only catches audio the recorder lost: a stretch is 1,200 ms.
        EXPECT_LT(done.intAt(u"durationMs").value_or(0), longestMs + 100);
        EXPECT_GT(done.intAt(u"durationMs").value_or(0), shortestMs - 600);
        return decodeCapture(done.stringAt(u"filePath").toStdString()).samples;
    }
    /// The level of each tone in the recording: the median over 100 ms windows, so the phase jump of a pause
    /// does not count.
    static std::vector<double> heard(const std::vector<float> &samples)
    {
        std::vector<double> levels;
        for (const double frequency : { 440.0, 660.0, 1000.0 }) {
            std::vector<double> windows;
            for (std::size_t at = 0; at + 4'410 <= samples.size(); at += 4'410)
                windows.push_back(toneAmplitude(std::span<const float>(samples.data() + at, 4'410), frequency));
            std::sort(windows.begin(), windows.end());
            levels.push_back(windows.empty() ? 0.0 : windows[windows.size() / 2]);
        }
        return levels;
    }

    PulseDaemon m_daemon;
    PulseBackend m_backend;
};

TEST_F(PulseRecorder, RecordsTheMicrophoneOnly)
{
    make();
    playScene();
    const auto tones = heard(recordAround(microphone()));
    EXPECT_GT(tones[0], 0.2);
    EXPECT_LT(tones[1], 0.02);
    EXPECT_LT(tones[2], 0.02);
}

TEST_F(PulseRecorder, RecordsEverythingTheSpeakersPlay)
{
    make();
    playScene();
    const auto tones = heard(recordAround(mapOf({ { "kind", "system" }, { "includeMicrophone", false } })));
    EXPECT_LT(tones[0], 0.02);
    EXPECT_GT(tones[1], 0.2);
    EXPECT_GT(tones[2], 0.2);
}

TEST_F(PulseRecorder, RecordsOnlyTheChosenApplicationWhileItStillPlaysToTheSpeakers)
{
    make();
    const qint64 app = playScene();
    const auto tones = heard(recordAround(mapOf({ { "kind", "application" }, { "processId", std::int64_t(app) } })));
    EXPECT_LT(tones[0], 0.02);
    EXPECT_GT(tones[1], 0.2);
    EXPECT_LT(tones[2], 0.02);
    EXPECT_TRUE(
        m_daemon.pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs") }).count('\n')
        >= 2)
        << "both players still play";
}

TEST_F(PulseRecorder, MixesTheMicrophoneIntoTheApplication)
{
    make();
    const qint64 app = playScene();
    const auto tones = heard(recordAround(
        mapOf({ { "kind", "application" }, { "processId", std::int64_t(app) }, { "includeMicrophone", true } })));
    EXPECT_GT(tones[0], 0.1);
    EXPECT_GT(tones[1], 0.1);
    EXPECT_LT(tones[2], 0.02);
}

TEST_F(PulseRecorder, AManifestWriteHeldForASecondLeavesNoGap)
{
    // The second checkpoint's write, about two seconds in, holds the worker for a second.
    auto writes = std::make_shared<std::atomic<int>>(0);
    make({ .beforeManifestWrite = [writes] {
        if (++*writes == 4)
            std::this_thread::sleep_for(1s);
    } });
    // A player with half a second buffered: on a loaded machine one that keeps 20 ms starves now and then, and
    // what it failed to play would look like a gap here.
    m_daemon.play(m_daemon.tone(440, 0.5, 20), QStringLiteral("micsrc"), QStringLiteral("voice"), 500);
    wait(500ms);
    const QString id = asset(1);
    ok(QStringLiteral("start"), startArguments(id, microphone()));
    wait(4'500ms);
    const EncodableValue done = ok(QStringLiteral("stop"), session(id));
    ASSERT_EQ(done.stringAt(u"state"), u"completed") << done.stringAt(u"error").toStdString();
    EXPECT_GE(writes->load(), 4);
    const std::vector<float> samples = decodeCapture(done.stringAt(u"filePath").toStdString()).samples;
    ASSERT_GT(samples.size(), 44'100u * 7 / 2);
    // No 50 ms window without the tone from 1.6 s to 100 ms before the end (the encoder's last frame): a lost
    // stretch of the capture empties one. A fresh test server may deliver a new stream's first audio late, so
    // the start is left out.
    for (std::size_t at = 70'560; at + 2'205 <= samples.size() - 4'410; at += 2'205) {
        const double level = toneAmplitude(std::span<const float>(samples.data() + at, 2'205), 440.0);
        EXPECT_GT(level, 0.05) << "at " << at * 1000 / 44'100 << " ms";
    }
}

TEST_F(PulseRecorder, AStopKeepsWhatALaggingServerStillHolds)
{
    // The server is held up for 900 ms right before the stop and goes on 100 ms into it: what it captured until
    // the stop reaches the recorder only then, and all of it belongs to the file. (The players starve meanwhile,
    // so the end is silence; its length is what counts.) A loaded machine may start the capture a little late, so
    // the check allows 400 ms: a stop that corks at once loses most of the 900 ms.
    struct Case
    {
        const char *name;
        EncodableMap input;
    };
    make();
    const qint64 app = playScene();
    const std::vector<Case> cases = {
        { "microphone", microphone() },
        { "application", mapOf({ { "kind", "application" }, { "processId", std::int64_t(app) } }) },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = asset(++n);
        ok(QStringLiteral("start"), startArguments(id, c.input));
        QElapsedTimer atLeast;
        atLeast.start();
        wait(1'500ms);
        ::kill(pid_t(m_daemon.processId()), SIGSTOP);
        wait(900ms);
        std::thread resume([this] {
            std::this_thread::sleep_for(100ms);
            ::kill(pid_t(m_daemon.processId()), SIGCONT);
        });
        const std::int64_t shortestMs = atLeast.elapsed();
        const EncodableValue done = ok(QStringLiteral("stop"), session(id));
        resume.join();
        ASSERT_EQ(done.stringAt(u"state"), u"completed") << c.name << ": " << done.stringAt(u"error").toStdString();
        EXPECT_GT(done.intAt(u"durationMs").value_or(0), shortestMs - 400) << c.name;
    }
}

TEST_F(PulseRecorder, ListsMicrophonesAndPlayingApplications)
{
    make();
    const qint64 app = playScene();
    const EncodableValue sources = ok(QStringLiteral("getInputSources"));
    ASSERT_NE(sources.listAt(u"microphones"), nullptr);
    ASSERT_EQ(sources.listAt(u"microphones")->size(), 1u) << "monitors are no microphones";
    EXPECT_EQ(sources.listAt(u"microphones")->front().stringAt(u"id"), u"mic");
    bool listed = false;
    for (const EncodableValue &item : *sources.listAt(u"applications"))
        listed = listed || item.intAt(u"id") == app;
    EXPECT_FALSE(listed) << "players this process started are of its own process tree";
    EXPECT_EQ(sources[u"supportsSystemAudio"], EncodableValue(true));
}

TEST_F(PulseRecorder, TroublesEndTheRecordingAsRecoveredWithTheAudioKept)
{
    struct Case
    {
        const char *name;
        EncodableMap input;
        std::function<void(qint64 app)> trouble;
        const char *text;
    };
    make();
    const qint64 app = playScene();
    const std::vector<Case> cases = {
        { "default source changed", microphone(),
            [&](qint64) {
                m_daemon.pactl({ QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                    QStringLiteral("master=micsrc.monitor"), QStringLiteral("source_name=mic2") });
                m_daemon.pactl({ QStringLiteral("set-default-source"), QStringLiteral("mic2") });
            },
            "기본 오디오 장치가 바뀌었습니다. 입력을 다시 선택해주세요." },
        { "source suspended", mapOf({ { "kind", "microphone" }, { "microphoneId", "mic2" } }),
            [&](qint64) {
                m_daemon.pactl({ QStringLiteral("suspend-source"), QStringLiteral("mic2"), QStringLiteral("1") });
            },
            "선택한 입력에서 음성 프레임이 들어오지 않습니다." },
        { "application ended", mapOf({ { "kind", "application" }, { "processId", std::int64_t(app) } }),
            [&](qint64 target) { ::kill(pid_t(target), SIGKILL); },
            "녹음 대상 앱이 종료되었습니다. 앱을 다시 선택해주세요." },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = asset(++n);
        ok(QStringLiteral("start"), startArguments(id, c.input));
        awaitCaptured(id, 1'200);
        c.trouble(app);
        const EncodableValue ended = awaitPushed(QStringLiteral("recovered"), 8s);
        EXPECT_EQ(ended.stringAt(u"sessionId"), id) << c.name;
        EXPECT_EQ(ended.stringAt(u"error").toStdString(), c.text) << c.name;
        // Everything up to the trouble is kept, however late the trouble is noticed.
        EXPECT_GT(ended.intAt(u"durationMs").value_or(0), 1'100) << c.name;
        pushed.clear();
    }
}

TEST_F(PulseRecorder, AServerThatGoesAwayEndsTheRecordingAndOneThatComesBackIsFound)
{
    make();
    playScene();
    const QString id = asset(1);
    ok(QStringLiteral("start"), startArguments(id, microphone()));
    awaitCaptured(id, 1'000);
    m_daemon.stop(true);
    const EncodableValue ended = awaitPushed(QStringLiteral("recovered"), 8s);
    EXPECT_FALSE(ended.stringAt(u"error").isEmpty());
    EXPECT_GT(ended.intAt(u"durationMs").value_or(0), 800);

    EXPECT_EQ(refusal(QStringLiteral("getInputSources"), {}).left(9), u"마이크 조회 실패");
    EXPECT_TRUE(
        refusal(QStringLiteral("start"), startArguments(asset(2), microphone())).startsWith(u"오디오 장치 목록 실패"));
    QString failure;
    ASSERT_TRUE(m_daemon.start(&failure)) << failure.toStdString();
    EXPECT_TRUE(ok(QStringLiteral("getInputSources")).isMap());
    playScene();
    const QString again = asset(3);
    EXPECT_EQ(ok(QStringLiteral("start"), startArguments(again, microphone())).stringAt(u"state"), u"recording");
    call(QStringLiteral("stop"), session(again));
}

} // namespace

namespace {

TEST(PulseServer, SystemAndApplicationSoundNeedMonitorsOfSinglePlaybackStreams)
{
    try {
        tavoni::requireMonitorStreams(12);
        ADD_FAILURE() << "protocol 12 has no monitor streams";
    } catch (const tavoni::AudioError &error) {
        EXPECT_STREQ(error.codeText(), "AUDIO_UNSUPPORTED");
        EXPECT_STREQ(error.what(), "이 컴퓨터의 오디오 서버에서는 시스템·앱 소리를 녹음할 수 없습니다.");
    }
    EXPECT_NO_THROW(tavoni::requireMonitorStreams(13));
}

} // namespace
