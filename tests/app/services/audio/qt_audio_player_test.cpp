#include "app/services/audio/audio_cache_relay.h"
#include "app/services/audio/caching_audio_source.h"
#include "app/services/audio/qt_audio_player.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/fakebackend/fake_audio_files.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"
#include "tests/support/pulse_daemon.h"
#include "tests/support/scoped_env.h"

#include "platform/state/container.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <iostream>
#include <memory>

namespace {

using namespace tavoni;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr milliseconds kToneLength = 6s;
// Generous limits: the machine may be busy; nothing here measures time.
constexpr milliseconds kPatience = 20s;

/// Where the MP4 index of a generated file sits: ffmpeg writes it after the audio unless asked to move it first.
enum class Index { atEnd, atStart };

/// What one player reported, in order.
struct Reports
{
    std::vector<bool> playing;
    std::vector<milliseconds> positions;
    std::vector<milliseconds> durations;
    QStringList errors;

    void listenTo(AudioPlayer &player)
    {
        QObject::connect(&player, &AudioPlayer::playingChanged, [this](bool p) { playing.push_back(p); });
        QObject::connect(&player, &AudioPlayer::positionChanged, [this](milliseconds p) { positions.push_back(p); });
        QObject::connect(&player, &AudioPlayer::durationChanged, [this](milliseconds d) { durations.push_back(d); });
        QObject::connect(&player, &AudioPlayer::errorOccurred, [this](const QString &e) { errors << e; });
    }
};

/// A real player on the GStreamer backend, sounding into the null sink of a private sound server.
class QtAudioPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString failure;
        ASSERT_TRUE(m_daemon.start(&failure)) << failure.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        m_player = std::make_unique<QtAudioPlayer>();
        m_reports.listenTo(*m_player);
    }
    void TearDown() override
    {
        m_player.reset();
        if (HasFailure())
            std::cerr << "server log:\n" << m_daemon.log().toStdString() << '\n';
    }

    /// A mono 440 Hz sine of kToneLength in AAC, made by the ffmpeg CLI.
    QString givenTone(Index index)
    {
        const QString path = m_dir.filePath(index == Index::atEnd ? "end.m4a" : "start.m4a");
        QStringList arguments { "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:duration=%1").arg(kToneLength.count() / 1000), "-c:a", "aac", "-b:a",
            "64k" };
        if (index == Index::atStart)
            arguments << "-movflags"
                      << "+faststart";
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", arguments << path);
        EXPECT_TRUE(ffmpeg.waitForFinished(30'000) && ffmpeg.exitCode() == 0)
            << ffmpeg.readAllStandardError().toStdString();
        return path;
    }
    /// A lecture as the recorder captures it, raw AAC of mono 44.1 kHz frames, that starts with `quiet` of silence
    /// and then holds `loud` of a tone: the silent frames are tiny, so the bitrate of the first frames says nothing
    /// of the length.
    QString givenQuietStartRecording(milliseconds quiet, milliseconds loud)
    {
        const QString path = m_dir.filePath("capture.aac");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
            { "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                QStringLiteral("anullsrc=r=44100:cl=mono:d=%1").arg(double(quiet.count()) / 1000.0), "-f", "lavfi",
                "-i",
                QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(double(loud.count()) / 1000.0),
                "-filter_complex", "[0][1]concat=n=2:v=0:a=1", "-c:a", "aac", "-b:a", "128k", "-f", "adts", path });
        EXPECT_TRUE(ffmpeg.waitForFinished(30'000) && ffmpeg.exitCode() == 0)
            << ffmpeg.readAllStandardError().toStdString();
        return path;
    }
    /// The first half of `path`'s bytes, as an interrupted download leaves them.
    QString givenCutInHalf(const QString &path)
    {
        QFile whole(path);
        EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const QString cut = path + ".cut.m4a";
        QFile half(cut);
        EXPECT_TRUE(half.open(QIODevice::WriteOnly));
        half.write(bytes.left(bytes.size() / 2));
        return cut;
    }
    QString givenFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    bool openFile(const QString &path)
    {
        try {
            test::await(m_player->openFile(path));
            return true;
        } catch (const AudioPlayerError &error) {
            m_openFailure = error.message();
            return false;
        }
    }
    /// Whether the sound server is being played to right now; nothing else plays to this private server.
    bool soundServerHasOurStream() { return !m_daemon.pactl({ "list", "short", "sink-inputs" }).trimmed().isEmpty(); }

    test::ScopedEnv m_backend { "QT_MEDIA_BACKEND", "gstreamer" };
    tavoni::testing::PulseDaemon m_daemon;
    QTemporaryDir m_dir;
    std::unique_ptr<QtAudioPlayer> m_player;
    Reports m_reports;
    QString m_openFailure;
};

TEST_F(QtAudioPlayerTest, aGeneratedFilePlaysWithItsLengthMovingPositionSeeksAndSpeed)
{
    for (const Index index : { Index::atEnd, Index::atStart }) {
        SCOPED_TRACE(index == Index::atEnd ? "index at the end" : "index at the start");
        m_player = std::make_unique<QtAudioPlayer>();
        m_reports = {};
        m_reports.listenTo(*m_player);

        ASSERT_TRUE(openFile(givenTone(index))) << m_openFailure.toStdString();
        ASSERT_TRUE(test::spinUntil([&] { return m_player->duration().has_value(); }, kPatience));
        EXPECT_NEAR(double(m_player->duration()->count()), double(milliseconds(kToneLength).count()), 100.0);
        ASSERT_FALSE(m_reports.durations.empty());
        EXPECT_EQ(m_reports.durations.back(), *m_player->duration());

        m_player->play();
        EXPECT_TRUE(m_player->playing());
        ASSERT_TRUE(test::spinUntil([&] { return m_player->position() >= 500ms; }, kPatience));
        EXPECT_TRUE(soundServerHasOurStream());
        ASSERT_FALSE(m_reports.positions.empty());
        EXPECT_GT(m_reports.positions.back(), 0ms);
        EXPECT_EQ(m_reports.playing, std::vector<bool> { true });

        test::await(m_player->seek(4s));
        // Still playing, so the position may already be a little past the target, never well before it.
        EXPECT_GE(m_player->position(), 3800ms);
        EXPECT_LE(m_player->position(), 4800ms);

        test::await(m_player->setSpeed(1.5));
        EXPECT_EQ(m_player->speed(), 1.5);
        const milliseconds afterSpeed = m_player->position();
        EXPECT_TRUE(test::spinUntil([&] { return m_player->position() > afterSpeed; }, kPatience));
        EXPECT_EQ(m_player->speed(), 1.5);

        m_player->pause();
        EXPECT_FALSE(m_player->playing());
        EXPECT_EQ(m_reports.playing, (std::vector<bool> { true, false }));
        EXPECT_TRUE(m_reports.errors.isEmpty()) << m_reports.errors.join(", ").toStdString();
    }
}

// A raw AAC file carries no length: the backend guesses one from its first frames, many times too long for a lecture
// that starts quiet. The player tells the length of the frames, from the first report on.
TEST_F(QtAudioPlayerTest, aRecordingThatStartsQuietHasTheLengthOfItsFrames)
{
    ASSERT_TRUE(openFile(givenQuietStartRecording(20s, 12s))) << m_openFailure.toStdString();
    ASSERT_TRUE(test::spinUntil([&] { return m_player->duration().has_value(); }, kPatience));
    // The encoder's own padding adds less than a frame or two at either end.
    EXPECT_NEAR(double(m_player->duration()->count()), 32'000.0, 100.0);
    m_player->play();
    ASSERT_TRUE(test::spinUntil([&] { return m_player->position() >= 300ms; }, kPatience));
    for (const milliseconds reported : m_reports.durations)
        EXPECT_NEAR(double(reported.count()), 32'000.0, 100.0);
    EXPECT_TRUE(m_reports.errors.isEmpty()) << m_reports.errors.join(", ").toStdString();
}

TEST_F(QtAudioPlayerTest, aSeekWhilePausedLandsAndIsReported)
{
    ASSERT_TRUE(openFile(givenTone(Index::atEnd))) << m_openFailure.toStdString();
    test::await(m_player->seek(3s));
    EXPECT_NEAR(double(m_player->position().count()), 3000.0, 100.0);
    ASSERT_TRUE(test::spinUntil(
        [&] { return !m_reports.positions.empty() && m_reports.positions.back() >= 2900ms; }, kPatience));
    EXPECT_FALSE(m_player->playing());
}

TEST_F(QtAudioPlayerTest, aSourceThatCannotPlayFailsOnceAndDoesNotPlay)
{
    const struct
    {
        const char *name;
        std::function<QString()> file;
    } cases[] = {
        { "the first half of a file with its index at the end",
            [&] { return givenCutInHalf(givenTone(Index::atEnd)); } },
        { "a text file", [&] { return givenFile("notes.m4a", "not audio at all\n"); } },
        { "a missing file", [&] { return m_dir.filePath("missing.m4a"); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The backend sometimes stalls on a broken file without a word; the open then fails at its limit.
        m_player = std::make_unique<QtAudioPlayer>(5s);
        m_reports = {};
        m_reports.listenTo(*m_player);

        EXPECT_FALSE(openFile(c.file()));
        m_player->play();
        // Give the backend time to repeat its error, as it does.
        test::spinUntil([] { return false; }, 1s);
        EXPECT_EQ(m_reports.errors.size(), 1) << m_reports.errors.join(", ").toStdString();
        EXPECT_FALSE(m_player->playing());
        EXPECT_TRUE(std::find(m_reports.playing.begin(), m_reports.playing.end(), true) == m_reports.playing.end());
    }
}

TEST_F(QtAudioPlayerTest, aFileCutAfterItsIndexPlaysWhatItHasAndStops)
{
    // The backend takes the early end of the data for the end of the media; what matters is that it stops.
    ASSERT_TRUE(openFile(givenCutInHalf(givenTone(Index::atStart)))) << m_openFailure.toStdString();
    m_player->play();
    ASSERT_TRUE(test::spinUntil([&] { return !m_player->playing(); }, kPatience));
    EXPECT_EQ(m_reports.playing, (std::vector<bool> { true, false }));
    EXPECT_TRUE(m_reports.errors.isEmpty()) << m_reports.errors.join(", ").toStdString();
}

TEST_F(QtAudioPlayerTest, stopCutsAPendingOpenShort)
{
    std::optional<bool> cutShort;
    auto watch = [](QCoro::Task<void> opening, std::optional<bool> *outcome) -> QCoro::Task<void> {
        try {
            co_await std::move(opening);
            *outcome = false;
        } catch (const AudioPlayerError &) {
            *outcome = true;
        }
    };
    auto watching = watch(m_player->openFile(givenTone(Index::atEnd)), &cutShort);
    m_player->stop();
    // A stopped player never finishes loading, so an open left waiting would wait for good.
    ASSERT_TRUE(test::spinUntil([&] { return cutShort.has_value(); }, kPatience));
    EXPECT_TRUE(*cutShort);
    EXPECT_FALSE(m_player->playing());
}

TEST_F(QtAudioPlayerTest, holdsAMediaPipelineOnlyFromAnOpenToAStopAndCarriesItsSpeedAcross)
{
    const auto pipelines = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_player->findChildren<QMediaPlayer *>().size();
    };
    EXPECT_EQ(pipelines(), 0);
    test::await(m_player->setSpeed(1.5));
    m_player->play();
    test::await(m_player->seek(1s));
    EXPECT_FALSE(m_player->playing());
    EXPECT_EQ(pipelines(), 0);

    ASSERT_TRUE(openFile(givenTone(Index::atStart))) << m_openFailure.toStdString();
    ASSERT_EQ(pipelines(), 1);
    EXPECT_EQ(m_player->findChild<QMediaPlayer *>()->playbackRate(), 1.5);
    m_player->play();
    EXPECT_TRUE(m_player->playing());

    m_player->stop();
    EXPECT_FALSE(m_player->playing());
    EXPECT_EQ(pipelines(), 0);
    EXPECT_EQ(m_player->speed(), 1.5);

    ASSERT_TRUE(openFile(givenTone(Index::atStart))) << m_openFailure.toStdString();
    m_player->play();
    EXPECT_TRUE(m_player->playing());
    EXPECT_TRUE(m_reports.errors.isEmpty()) << m_reports.errors.join(", ").toStdString();
}

TEST(AudioPlayerFactoryTest, aContainerMakesThePlayersItsOverrideGives)
{
    test::FakeAudioPlayers players;
    state::Overrides overrides;
    state::Container container(players.addTo(overrides));
    std::unique_ptr<AudioPlayer> player = container.read(audioPlayerFactoryProvider)->get()->make();
    EXPECT_EQ(player.get(), players.last());
}

TEST_F(QtAudioPlayerTest, aStreamWithItsIndexAtTheEndPlaysThroughTheRelayWhileItIsCached)
{
    QFile tone(givenTone(Index::atEnd));
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    const QByteArray served = tone.readAll();
    fakebackend::FakeBackend backend;
    backend.start();
    fakebackend::FakeAudioFiles files(backend);
    const std::string path = files.add("tone.m4a", served.toStdString());
    // Slow enough that the player needs the index from beyond the downloaded part.
    files.setServing("tone.m4a", { .bytesPerSecond = 16 * 1024 });

    const QString cache = m_dir.filePath(QStringLiteral("stream.m4a"));
    CachingAudioSource source(QUrl(QString::fromStdString(backend.baseUrl() + path)), cache);
    source.start();
    AudioCacheRelay relay;
    const QUrl link = relay.serve(source);
    ASSERT_FALSE(link.isEmpty());

    test::await(m_player->open(link));
    ASSERT_TRUE(test::spinUntil([&] { return m_player->duration().has_value(); }, kPatience));
    EXPECT_NEAR(double(m_player->duration()->count()), double(milliseconds(kToneLength).count()), 100.0);
    m_player->play();
    ASSERT_TRUE(test::spinUntil([&] { return m_player->position() >= 300ms; }, kPatience));
    test::await(m_player->seek(2s));
    EXPECT_GE(m_player->position(), 1800ms);

    ASSERT_TRUE(test::spinUntil([&] { return source.completion().isFinished(); }, kPatience));
    QFile cached(cache);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), served);
    EXPECT_FALSE(files.sawAuthorization());
    EXPECT_TRUE(m_reports.errors.isEmpty()) << m_reports.errors.join(", ").toStdString();
    m_player->stop();
    relay.stop();
    backend.stop();
}

// GStreamer's position query fails for seconds after a stream that waited starts to play, while the sound already
// plays; the position must move with the sound all the same. Counted in turns of a timer as fast as the player's own
// poll, never as a measured duration: a busy machine slows both alike.
TEST_F(QtAudioPlayerTest, thePositionMovesWithTheSoundFromTheFirstPlayOfAStreamThatWaited)
{
    const QString demo = m_dir.filePath(QStringLiteral("lecture.m4a"));
    ASSERT_TRUE(fakebackend::makeToneM4a(demo.toStdString(), 90));
    QFile tone(demo);
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    fakebackend::FakeBackend backend;
    backend.start();
    fakebackend::FakeAudioFiles files(backend);
    const std::string path = files.add("lecture.m4a", tone.readAll().toStdString());
    CachingAudioSource source(QUrl(QString::fromStdString(backend.baseUrl() + path)), m_dir.filePath("cache.m4a"));
    source.start();
    AudioCacheRelay relay;
    test::await(m_player->open(relay.serve(source)));
    // The lecture screen opens the stream when it shows; the user presses play a while later.
    ASSERT_TRUE(test::spinUntil([&] { return source.completion().isFinished(); }, kPatience));
    test::spinUntil([] { return false; }, 5s);

    m_player->play();
    QTimer tick;
    tick.setInterval(50);
    int turns = 0;
    int stillTurns = 0;
    int longestStill = 0;
    milliseconds last = m_player->position();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++turns;
        const milliseconds now = m_player->position();
        stillTurns = now == last ? stillTurns + 1 : 0;
        longestStill = std::max(longestStill, now > 0ms ? stillTurns : 0);
        last = now;
    });
    tick.start();
    int firstMoveTurn = -1;
    ASSERT_TRUE(test::spinUntil(
        [&] {
            if (firstMoveTurn < 0 && last > 0ms)
                firstMoveTurn = turns;
            return last >= 4s;
        },
        kPatience));
    EXPECT_TRUE(soundServerHasOurStream());
    EXPECT_LE(firstMoveTurn, 20) << "the position leaves 0 within about a second of play";
    EXPECT_LE(longestStill, 10) << "the position never stands still for about half a second while the sound plays";
    m_player->stop();
    relay.stop();
    backend.stop();
}

} // namespace
