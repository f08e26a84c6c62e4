/*
 * Checks when the intro is due, across launches that share one set of stored preferences. Each
 * call to run() builds a fresh container over the same preferences, which stands for starting the
 * app again. What was stored therefore carries over, while state held only in a container ends
 * with it.
 */
#include "app/navigation/intro_motion_suppression.h"
#include "app/providers/intro_motion_notifier.h"
#include "app/startup/onboarding_install.h"
#include "platform/state/container.h"
#include "platform/state/overrides.h"
#include "tests/doubles/memory_preferences.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// Spelled out here rather than taken from the app, so a changed key, which would show the intro
// again to people who had seen it, fails these tests.
const QString introSeenKey = QStringLiteral("intro_motion_seen_v1");

/// The intro's flag as the run's container reads it from the device's preferences.
class IntroMotionNotifierTest : public ::testing::Test
{
protected:
    std::unique_ptr<state::Container> run()
    {
        state::Overrides overrides;
        installOnboardingServices(overrides, preferences);
        return std::make_unique<state::Container>(std::move(overrides));
    }

    prefs::MemoryPreferences preferences;
};

TEST_F(IntroMotionNotifierTest, only_a_stored_true_keeps_the_intro_away)
{
    // Only a stored bool of true counts. The text "true" has the wrong type and leaves the intro
    // due, just like no value at all.
    const struct
    {
        const char *stored;
        std::optional<prefs::PrefValue> value;
        bool due;
    } cases[] = {
        { "nothing", std::nullopt, true },
        { "true", prefs::PrefValue(true), false },
        { "false", prefs::PrefValue(false), true },
        { "a text", prefs::PrefValue(QStringLiteral("true")), true },
    };
    for (const auto &testCase : cases) {
        // The cases share one store, so the value of the case before is cleared first; otherwise
        // "nothing" would hold only as long as it came first.
        preferences.remove(introSeenKey);
        if (testCase.value)
            preferences.setValue(introSeenKey, *testCase.value);
        auto container = run();
        EXPECT_EQ(container->read(introMotionProvider)->due(), testCase.due) << testCase.stored;
    }
}

TEST_F(IntroMotionNotifierTest, seen_hides_it_at_once_and_for_every_later_launch)
{
    auto container = run();
    IntroMotionNotifier *intro = container->read(introMotionProvider);
    ASSERT_TRUE(introMotionOnScreen(*container));

    intro->markSeen();
    EXPECT_FALSE(intro->due());
    EXPECT_FALSE(introMotionOnScreen(*container));
    EXPECT_EQ(preferences.getBool(introSeenKey), std::optional<bool>(true));
    // A second container sees the flag only if markSeen() wrote it to the preferences, not just to
    // its own state.
    EXPECT_FALSE(run()->read(introMotionProvider)->due());
}

TEST_F(IntroMotionNotifierTest, a_suppressed_launch_hides_it_without_storing_anything)
{
    auto container = run();
    container->read(introMotionSuppressionProvider)->suppress();

    // Suppression lives in this container alone: the key stays absent, so the next run() finds the
    // intro due again.
    EXPECT_FALSE(introMotionOnScreen(*container));
    EXPECT_FALSE(preferences.contains(introSeenKey));
    EXPECT_TRUE(run()->read(introMotionProvider)->due()) << "due again on the next launch";
}

} // namespace
} // namespace tavoni
