/*
 * Tests how a script, a video time and an audio position become a record of what is playing:
 * whether to follow, which segment and which word. playbackRecordAt is first tried alone on a
 * table of times. CurrentPlaybackNotifier is then driven through a container with a fake player
 * and a video position, and its change signals are counted. Both parts use the same short script.
 */
#include "app/providers/audio/audio_providers.h"
#include "app/providers/playback/current_playback.h"
#include "app/providers/playback/youtube_playback.h"
#include "app/providers/script/script_data.h"
#include "platform/state/container.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

const QString lecture = QStringLiteral("L1");

ScriptSegment segment(qint64 id, double start, double end, QList<WordTimestamp> words = {})
{
    ScriptSegment made;
    made.id = id;
    made.start = start;
    made.end = end;
    made.text = QStringLiteral("문장 %1").arg(id);
    made.words = std::move(words);
    return made;
}

// Segment 10 from 0 to 5 with two words, 11 from 5 to 9, a gap, 12 from 12 to 20.
const QList<ScriptSegment> script { segment(10, 0, 5,
                                        { { QStringLiteral("문장"), 0.5, 1.0 }, { QStringLiteral("10"), 2.0, 2.5 } }),
    segment(11, 5, 9), segment(12, 12, 20) };

TEST(PlaybackRecordTest, TheYoutubeTimeWinsAndSegmentsEndExclusively)
{
    // A record lists the following flag, the segment id and the word index. At 0.2 segment 10 runs
    // but its first word starts at 0.5, so there is no word; 2.2 lies in the word from 2.0 to 2.5,
    // index 1. With a video time the audio's position and playing flag are both ignored: 13.0
    // gives segment 12 and following, though the audio is paused at 2.2.
    const struct
    {
        const char *name;
        std::optional<double> youtube;
        double audio;
        bool playing;
        PlaybackRecord record;
    } cases[] = {
        { "audio paused before every segment's word", std::nullopt, 0.2, false, { false, 10, std::nullopt } },
        { "audio playing on the second word", std::nullopt, 2.2, true, { true, 10, 1 } },
        { "at a segment's end the next one starts", std::nullopt, 5, true, { true, 11, std::nullopt } },
        { "in a gap", std::nullopt, 10, true, { true, std::nullopt, std::nullopt } },
        { "after the last segment", std::nullopt, 25, true, { true, std::nullopt, std::nullopt } },
        { "a registered video beats the audio", 13.0, 2.2, false, { true, 12, std::nullopt } },
        { "a video at zero still follows", 0.0, 13, false, { true, 10, std::nullopt } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(playbackRecordAt(script, c.youtube, c.audio, c.playing), c.record) << c.name;

    // Without a script the playing flag still comes through; only the segment and the word are
    // absent.
    EXPECT_EQ(playbackRecordAt({}, std::nullopt, 3, true), (PlaybackRecord { true, std::nullopt, std::nullopt }));
    // Out of order segments are not searched past one that starts later than the time.
    EXPECT_EQ(
        playbackRecordAt({ segment(2, 10, 20), segment(1, 0, 5) }, std::nullopt, 3, false).segmentId, std::nullopt);
}

// start() takes a task, so the list is wrapped in one that finishes without waiting for anything.
QCoro::Task<std::optional<QList<ScriptSegment>>> ready(QList<ScriptSegment> segments)
{
    co_return segments;
}

// The record of one lecture over the one audio player (on a scripted media player), the video positions and a
// script that is there from the start.
class CurrentPlaybackTest : public ::testing::Test
{
protected:
    CurrentPlaybackTest()
    {
        state::Overrides overrides;
        players.addWithAudioTo(overrides).with(scriptDataProvider, [](state::Ref &, const QString &) {
            auto *notifier = new ScriptDataNotifier;
            notifier->start(ready(script));
            return notifier;
        });
        container = std::make_unique<state::Container>(std::move(overrides));
        audio = container->listen(audioProvider);
        playback = container->listen(currentPlaybackProvider, lecture);
        // Lets the script settle into the record before a test begins to count changes.
        test::drainEvents();
    }

    // Members are destroyed in reverse order: the listeners go before the container, and the
    // container before the players its overrides use.
    test::FakeAudioPlayers players;
    std::unique_ptr<state::Container> container;
    state::Listener<AudioNotifier> audio;
    state::Listener<CurrentPlaybackNotifier> playback;
};

TEST_F(CurrentPlaybackTest, OnlyAChangedRecordIsTold)
{
    CurrentPlaybackNotifier &record = *playback.get();
    EXPECT_EQ(record.record(), (PlaybackRecord { false, 10, std::nullopt })) << "the settled script is read";
    int changes = 0;
    // Connected after the script was read, so the first record is not counted.
    QObject::connect(&record, &CurrentPlaybackNotifier::changed, [&changes] { ++changes; });

    // 2.2 s is inside the second word. 2.8 s is past that word's end at 2.5, but the index stays 1
    // because no other word has started in the segment.
    players.last()->emitPosition(2200ms);
    players.last()->emitPosition(2800ms);
    EXPECT_EQ(changes, 1) << "both are the same segment's second word";
    EXPECT_EQ(record.segmentIdOrNone(), 10);
    EXPECT_EQ(record.wordIndexOrNone(), 1);

    // The position stays the same; the playing flag alone is enough for a change.
    players.last()->emitPlaying(true);
    EXPECT_TRUE(record.following());
    EXPECT_EQ(changes, 2);

    YoutubePlaybackNotifier &video = *container->read(youtubePlaybackProvider);
    video.registerLecture(QStringLiteral("L2"));
    video.report(QStringLiteral("L2"), 13);
    EXPECT_EQ(changes, 2) << "another lecture's video";
    // These two calls add two changes, so registering the lecture already changes the record
    // before a time is reported.
    video.registerLecture(lecture);
    video.report(lecture, 13);
    EXPECT_EQ(record.segmentIdOrNone(), 12);
    // Segment 12 has no words, and a missing index reads as -1 here.
    EXPECT_EQ(record.wordIndexOrNone(), -1);
    EXPECT_EQ(changes, 4);
}

} // namespace
} // namespace tavoni
