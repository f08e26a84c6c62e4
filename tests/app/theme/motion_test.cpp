/*
 * Checks how a reduced-motion request, which can be true, false or absent, turns animation
 * durations into zero. It goes from the bare rule to an AppMotion whose source changes and is
 * swapped under it, and ends with the unwrapping of a D-Bus value into that three-way answer.
 */
#include "app/theme/app_motion.h"
#include "app/theme/portal_reduced_motion.h"
#include "app/theme/reduced_motion_source.h"
#include "tests/doubles/manual_reduced_motion.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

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
    // Detaching the source is the fourth change, after on, off and on. The set that follows must
    // no longer reach motion, so the count stays at 4.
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
    // The switch says whether animations run, so true here means that nothing is disabled. Text is
    // not converted, even when it spells a boolean.
    EXPECT_EQ(PortalReducedMotion::disabledFrom(QVariant(true)), false);
    EXPECT_EQ(PortalReducedMotion::disabledFrom(QVariant(QStringLiteral("false"))), std::nullopt);
    EXPECT_EQ(PortalReducedMotion::disabledFrom(QVariant()), std::nullopt);
}

} // namespace
} // namespace tavoni
