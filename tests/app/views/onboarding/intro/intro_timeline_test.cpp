/*
 * Checks the intro's clock by hand: when scenes change, what a pause keeps, and how the last
 * scene, a replay and finishing behave. Tests move `time` and set `lifecycle`, and
 * IntroMotionState answers with its scene, remaining time and signals. The pending-timer count
 * shows whether a timer was left behind or armed twice.
 */
#include "app/navigation/app_lifecycle.h"
#include "app/views/onboarding/intro/intro_motion_state.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/doubles/manual_timers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using time::Micros;

/// The intro's scenes on hand-moved time: 3,500, 2,500, 3,000 and 2,500 ms, the last one waiting for a button.
class IntroTimelineTest : public ::testing::Test
{
protected:
    void advance(std::chrono::milliseconds by) { time.advance(std::chrono::duration_cast<Micros>(by)); }
    void playToTheEnd() { advance(3500ms + 2500ms + 3000ms); }

    // Declared before `intro`, as is the lifecycle that `intro` takes by pointer: both exist when
    // it is built and outlive it.
    async::ManualTime time;
    ManualAppLifecycle lifecycle;
    IntroMotionState intro { &lifecycle };
};

TEST_F(IntroTimelineTest, a_minimised_scene_goes_on_for_the_time_it_had_left)
{
    // Half of the first scene's 3,500 ms, so after the pause 1,750 ms and a progress of 0.5 are
    // expected, however long the app was away.
    advance(1750ms);
    lifecycle.set(AppLifecycleState::hidden);
    advance(10s);
    EXPECT_EQ(intro.scene(), 0) << "nothing moves while the app is away";
    EXPECT_FALSE(intro.running());

    lifecycle.set(AppLifecycleState::resumed);
    EXPECT_NEAR(intro.remainingMs(), 1750, 1);
    EXPECT_NEAR(intro.progressFrom(), 0.5, 0.001);
    // One millisecond short of the time left; the next step of 1 ms must then bring the change,
    // which pins the moment exactly.
    advance(1749ms);
    EXPECT_EQ(intro.scene(), 0);
    advance(1ms);
    EXPECT_EQ(intro.scene(), 1);
    EXPECT_EQ(intro.remainingMs(), 2500) << "the next scene starts whole";
}

TEST_F(IntroTimelineTest, every_state_but_resumed_pauses_and_a_second_pause_keeps_the_first_stop)
{
    // Each of the four rounds has 500 ms resumed and 2 s away. Only 4 x 500 = 2,000 ms count,
    // which leaves 1,500 of the first scene's 3,500.
    for (AppLifecycleState away : { AppLifecycleState::inactive, AppLifecycleState::paused, AppLifecycleState::detached,
             AppLifecycleState::hidden }) {
        advance(500ms);
        lifecycle.set(away);
        advance(1s);
        // Another away state during the pause. If it stopped the clock a second time, the second
        // spent away before it would be taken off the scene.
        lifecycle.set(AppLifecycleState::inactive);
        advance(1s);
        EXPECT_FALSE(intro.running()) << lifecycleStateName(away).toStdString();
        lifecycle.set(AppLifecycleState::resumed);
    }
    EXPECT_EQ(intro.scene(), 0);
    EXPECT_NEAR(intro.remainingMs(), 1500, 1) << "only the time resumed counts";
}

TEST_F(IntroTimelineTest, the_last_scene_fills_once_and_then_waits)
{
    QSignalSpy scenes(&intro, &IntroMotionState::sceneChanged);
    playToTheEnd();
    ASSERT_EQ(intro.scene(), 3);
    EXPECT_TRUE(intro.isFinal());
    EXPECT_EQ(scenes.count(), 3);
    // The last scene still fills its progress for 2,500 ms though no scene follows, so it counts
    // as running until then.
    EXPECT_TRUE(intro.running());

    advance(2500ms);
    EXPECT_FALSE(intro.running());
    EXPECT_DOUBLE_EQ(intro.progressFrom(), 1);
    EXPECT_EQ(time.timers.pendingCount(), 0) << "no timer is left behind the last scene";
    advance(1min);
    EXPECT_EQ(intro.scene(), 3);
    EXPECT_EQ(scenes.count(), 3);
}

TEST_F(IntroTimelineTest, replay_starts_over_from_an_empty_first_scene)
{
    playToTheEnd();
    advance(2500ms);
    intro.replay();
    EXPECT_EQ(intro.scene(), 0);
    EXPECT_DOUBLE_EQ(intro.progressFrom(), 0);
    EXPECT_TRUE(intro.running());
    // A replay must not leave an older timer beside the new one, or a scene could be cut short.
    EXPECT_EQ(time.timers.pendingCount(), 1) << "one timer armed at a time";
    advance(3500ms);
    EXPECT_EQ(intro.scene(), 1);
}

TEST_F(IntroTimelineTest, a_finished_intro_tells_once_and_ignores_the_timer_the_lifecycle_and_replay)
{
    QSignalSpy completed(&intro, &IntroMotionState::completed);
    advance(1s);
    // Ended in the middle of the first scene, while its timer is still pending, so finishing has
    // to cancel that timer too.
    intro.finish();
    intro.finish();
    EXPECT_EQ(completed.count(), 1) << "started and skipped store the flag once";
    EXPECT_EQ(time.timers.pendingCount(), 0);

    // Created after finish(), so it catches only what the timer, the lifecycle or the replay would
    // still set off.
    QSignalSpy scenes(&intro, &IntroMotionState::sceneChanged);
    advance(1min);
    lifecycle.set(AppLifecycleState::hidden);
    lifecycle.set(AppLifecycleState::resumed);
    intro.replay();
    EXPECT_EQ(scenes.count(), 0);
    EXPECT_EQ(intro.scene(), 0);
    EXPECT_FALSE(intro.running());
    EXPECT_EQ(time.timers.pendingCount(), 0);
}

} // namespace
} // namespace tavoni
