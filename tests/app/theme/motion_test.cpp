#include "app/theme/app_motion.h"
#include "app/theme/page_transitions.h"
#include "app/theme/portal_reduced_motion.h"
#include "app/theme/reduced_motion_source.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using page_transitions::AnimationStatus;
using page_transitions::PageFade;

TEST(MotionRuleTest, OnlyAnExplicitRequestReducesMotion)
{
    EXPECT_EQ(motion::of(std::nullopt, 300), 300);
    EXPECT_EQ(motion::of(false, 300), 300);
    EXPECT_EQ(motion::of(true, 300), 0);
}

TEST(MotionRuleTest, AppMotionFollowsItsSource)
{
    AppMotion motion(nullptr);
    ManualReducedMotion desktop;
    int changes = 0;
    QObject::connect(&motion, &AppMotion::reducedChanged, [&] { ++changes; });

    motion.setSource(&desktop);
    EXPECT_FALSE(motion.reduced());
    EXPECT_EQ(motion.of(200), 200);

    desktop.set(true);
    EXPECT_TRUE(motion.reduced());
    EXPECT_EQ(motion.of(200), 0);
    EXPECT_EQ(changes, 1);

    desktop.set(std::nullopt);
    EXPECT_FALSE(motion.reduced());

    desktop.set(true);
    motion.setSource(nullptr);
    EXPECT_FALSE(motion.reduced());
    desktop.set(true);
    EXPECT_FALSE(motion.reduced());
    EXPECT_EQ(changes, 4);
}

TEST(MotionRuleTest, TheDesktopPortalsAnimationSwitchIsReadThroughItsVariants)
{
    const QVariant off = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(false))));
    EXPECT_EQ(PortalReducedMotion::disabledFrom(off), true);
    EXPECT_EQ(PortalReducedMotion::disabledFrom(QVariant(true)), false);
    EXPECT_EQ(PortalReducedMotion::disabledFrom(QVariant(QStringLiteral("false"))), std::nullopt);
    EXPECT_EQ(PortalReducedMotion::disabledFrom(QVariant()), std::nullopt);
}

TEST(PageTransitionsTest, InstantOpacityHasNoInBetweenValues)
{
    const std::tuple<AnimationStatus, double, double> cases[] = {
        { AnimationStatus::forward, 0.0, 0 },
        { AnimationStatus::forward, 0.01, 1 },
        { AnimationStatus::completed, 1.0, 1 },
        { AnimationStatus::reverse, 0.99, 0 },
        { AnimationStatus::dismissed, 0.0, 0 },
    };
    for (const auto &[status, value, opacity] : cases)
        EXPECT_EQ(page_transitions::instantOpacity(status, value), opacity) << int(status) << " " << value;
}

TEST(PageTransitionsTest, QuickFadeEndsWithinTheFirst200Milliseconds)
{
    EXPECT_DOUBLE_EQ(page_transitions::fadeOverEnd(500ms), 0.4);
    EXPECT_NEAR(page_transitions::fadeOverEnd(450ms), 0.4444, 1e-4);
    EXPECT_NEAR(page_transitions::fadeOverEnd(300ms), 0.6667, 1e-4);
    EXPECT_EQ(page_transitions::fadeOverEnd(150ms), 1);
    EXPECT_EQ(page_transitions::fadeOverEnd(0ms), 1);
}

TEST(PageTransitionsTest, OnlyAFirstPageStillArrivingCameByReplacement)
{
    EXPECT_TRUE(page_transitions::arrivedByReplace(true, true, false));
    EXPECT_FALSE(page_transitions::arrivedByReplace(true, true, true));
    EXPECT_FALSE(page_transitions::arrivedByReplace(true, false, false));
    EXPECT_FALSE(page_transitions::arrivedByReplace(false, true, false));
}

TEST(PageTransitionsTest, PageFadeChoice)
{
    struct Case
    {
        bool reduced, gesture, fadeFlag, replaced;
        PageFade fade;
    };
    const Case cases[] = {
        { true, false, true, false, PageFade::instant },
        // A back gesture keeps its normal behaviour under reduced motion.
        { true, true, false, false, PageFade::none },
        { false, false, true, true, PageFade::eased },
        { false, false, false, true, PageFade::quick },
        { false, false, false, false, PageFade::none },
    };
    for (const Case &c : cases)
        EXPECT_EQ(page_transitions::pageFade(c.reduced, c.gesture, c.fadeFlag, c.replaced), c.fade);
}

} // namespace
} // namespace tavoni
