/*
 * Checks when the resume counter of one lecture goes up, driven by audio playing changes, seek
 * requests and reported video states. Each test takes a container whose audio player is a scripted
 * fake, gets the notifier through follow() and compares count() around the events. The notifier is
 * created at the first follow(), so whatever happened before that call is its starting state and
 * not a change to count.
 */
#include "app/providers/audio/audio_providers.h"
#include "app/providers/playback/follow_resume.h"
#include "platform/state/container.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString lecture = QStringLiteral("L1");

// The resume signal of one lecture over the one audio player (on a scripted media player) and the video state.
class FollowResumeTest : public ::testing::Test
{
protected:
    FollowResumeTest()
    {
        state::Overrides overrides;
        players.addWithAudioTo(overrides);
        container = std::make_unique<state::Container>(std::move(overrides));
        audio = container->listen(audioProvider);
    }

    FollowResumeNotifier &follow()
    {
        // Listening is put off until the first call so that a test can prepare the audio state
        // first. Later calls return the same notifier, so its count adds up within a test.
        if (!resume)
            resume = container->listen(followResumeProvider, lecture);
        return *resume.get();
    }
    void video(YoutubePlayState state) { container->read(youtubePlayStateProvider)->report(lecture, state); }

    // Members are destroyed in reverse order: the listeners go first, then the container, and the
    // fake players last.
    test::FakeAudioPlayers players;
    std::unique_ptr<state::Container> container;
    state::Listener<AudioNotifier> audio;
    state::Listener<FollowResumeNotifier> resume;
};

TEST_F(FollowResumeTest, AudioRingsWhenItStartsNotForPlayingAlready)
{
    // Audio is already playing when follow() first creates the notifier, so the count starts at 0;
    // the later stop and start make it 1.
    players.last()->emitPlaying(true);
    EXPECT_EQ(follow().count(), 0);
    players.last()->emitPlaying(false);
    players.last()->emitPlaying(true);
    EXPECT_EQ(follow().count(), 1);
}

TEST_F(FollowResumeTest, ASeekRequestRingsEvenWhileTheAudioIsPausedItsEndDoesNot)
{
    YoutubeSeekBellNotifier &bell = *container->read(youtubeSeekBellProvider, lecture);
    follow();
    bell.ring(42);
    EXPECT_EQ(follow().count(), 1);
    // Consuming the request changes the bell as well, but the count must stay at 1.
    bell.consume(bell.nonce());
    EXPECT_EQ(follow().count(), 1);
}

TEST_F(FollowResumeTest, APausedVideoThatPlaysAgainRingsOnceRepeatsAndUnknownDoNot)
{
    const struct
    {
        const char *name;
        std::vector<YoutubePlayState> states;
        int rings;
    } cases[] = {
        { "paused, unknown, playing",
            { YoutubePlayState::paused, YoutubePlayState::unknown, YoutubePlayState::playing }, 1 },
        { "playing, playing", { YoutubePlayState::playing, YoutubePlayState::playing }, 0 },
        { "playing, paused, playing",
            { YoutubePlayState::playing, YoutubePlayState::paused, YoutubePlayState::playing }, 1 },
    };
    for (const auto &c : cases) {
        // Releasing the listener and draining the events comes before the video state is
        // invalidated, so that follow() listens anew and the case starts from 0.
        resume = {};
        test::drainEvents();
        container->invalidate(youtubePlayStateProvider);
        FollowResumeNotifier &fresh = follow();
        EXPECT_EQ(fresh.count(), 0) << c.name;
        for (YoutubePlayState state : c.states)
            video(state);
        EXPECT_EQ(follow().count(), c.rings) << c.name;
    }
}

TEST_F(FollowResumeTest, TheHoldBaselineIgnoresUnknownAndAbsentStates)
{
    follow().markHoldBaseline();
    video(YoutubePlayState::paused);
    video(YoutubePlayState::unknown);
    follow().markHoldBaseline();
    video(YoutubePlayState::playing);
    EXPECT_EQ(follow().count(), 1) << "the paused baseline survived the mark while unknown";
}

} // namespace
} // namespace tavoni
