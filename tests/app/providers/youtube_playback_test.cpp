/*
 * Checks the notifiers that keep a position and a play state per lecture, and the bells that ask a
 * player to seek or pause. The two maps signal only a changed value, while a bell counts every
 * ring, even a repeated one. Most tests build the notifiers directly; the last takes them from the
 * container to see what is left after they are dropped.
 */
#include "app/providers/playback/youtube_playback.h"
#include "platform/state/container.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// Counts the change signals of one notifier.
template<class N, class Signal> int *countChanges(N *notifier, Signal signal)
{
    // The notifier's destroyed signal deletes the counter, so the returned pointer must not be
    // read once the notifier is gone.
    auto *count = new int(0);
    QObject::connect(notifier, signal, notifier, [count](auto &&...) { ++*count; });
    QObject::connect(notifier, &QObject::destroyed, [count] { delete count; });
    return count;
}

TEST(YoutubePlaybackTest, PositionsAreKeptOnlyForRegisteredLecturesAndOnlyChangesPublish)
{
    YoutubePlaybackNotifier playback;
    const int *changes = countChanges(&playback, &YoutubePlaybackNotifier::positionsChanged);

    playback.report(QStringLiteral("L1"), 12.5);
    EXPECT_EQ(playback.positionOf(QStringLiteral("L1")), std::nullopt);
    EXPECT_EQ(*changes, 0);

    // Registering stores 0.0 and is the first change, the first 12.5 the second; the equal report
    // adds none.
    playback.registerLecture(QStringLiteral("L1"));
    playback.report(QStringLiteral("L1"), 12.5);
    playback.report(QStringLiteral("L1"), 12.5);
    EXPECT_EQ(playback.positionOf(QStringLiteral("L1")), 12.5);
    EXPECT_EQ(*changes, 2);

    // Registering a known lecture again starts it over at 0.0, a third change.
    playback.registerLecture(QStringLiteral("L1"));
    EXPECT_EQ(playback.positionOf(QStringLiteral("L1")), 0.0);
    EXPECT_EQ(*changes, 3);
}

TEST(YoutubePlaybackTest, AnEqualPlayStateReportNotifiesNobody)
{
    YoutubePlayStateNotifier states;
    const int *changes = countChanges(&states, &YoutubePlayStateNotifier::stateChanged);
    states.report(QStringLiteral("L1"), YoutubePlayState::paused);
    states.report(QStringLiteral("L1"), YoutubePlayState::paused);
    states.report(QStringLiteral("L2"), YoutubePlayState::paused);
    states.report(QStringLiteral("L1"), YoutubePlayState::playing);
    // The three are L1 paused, L2 paused and L1 playing; the repeated L1 paused is not counted.
    EXPECT_EQ(*changes, 3);
    EXPECT_EQ(states.stateOf(QStringLiteral("L1")), YoutubePlayState::playing);
    EXPECT_EQ(states.stateOf(QStringLiteral("L3")), std::nullopt);
}

TEST(YoutubePlaybackTest, TheSeekBellKeepsTheNewestRequestAndAnOldNonceTakesNothing)
{
    YoutubeSeekBellNotifier bell;
    bell.ring(30);
    const int first = bell.nonce();
    bell.ring(45);
    const int second = bell.nonce();
    EXPECT_NE(first, second);

    // The second ring has replaced the first request, so a late consumer of the old nonce must not
    // take away the 45 it never saw.
    bell.consume(first);
    ASSERT_TRUE(bell.pending());
    EXPECT_EQ(bell.seconds(), 45);

    bell.consume(second);
    EXPECT_FALSE(bell.pending());
    bell.ring(10);
    EXPECT_GT(bell.nonce(), second) << "consuming does not reset the numbering";

    YoutubePauseBellNotifier pause;
    pause.ring();
    pause.ring();
    EXPECT_EQ(pause.count(), 2);
}

TEST(YoutubePlaybackTest, DroppingTheProvidersEmptiesBothMapsAndANewBellStartsAfresh)
{
    state::Container container;
    container.read(youtubePlaybackProvider)->registerLecture(QStringLiteral("L1"));
    container.read(youtubePlayStateProvider)->report(QStringLiteral("L1"), YoutubePlayState::playing);
    container.invalidate(youtubePlaybackProvider);
    container.invalidate(youtubePlayStateProvider);
    EXPECT_TRUE(container.read(youtubePlaybackProvider)->positions().isEmpty());
    EXPECT_TRUE(container.read(youtubePlayStateProvider)->states().isEmpty());

    {
        // The inner scope ends the only listener after the nonce has reached 2. A kept bell would
        // go on to 3 below; 1 shows a new one.
        const auto bell = container.listen(youtubeSeekBellProvider, QStringLiteral("L1"));
        bell->ring(5);
        bell->ring(6);
    }
    // The last listener left: the bell goes on a later turn.
    test::drainEvents();
    const auto fresh = container.listen(youtubeSeekBellProvider, QStringLiteral("L1"));
    fresh->ring(7);
    EXPECT_EQ(fresh->nonce(), 1);
}

} // namespace
} // namespace tavoni
