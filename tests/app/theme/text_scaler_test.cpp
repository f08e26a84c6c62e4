/*
 * Checks the scaler that multiplies the system's text scaling by the app's reading factor and can
 * hold the product within bounds. Clamping and changing the factor return new scalers, so the
 * tests chain calls and compare the results with the original. Systems are imitated by linear
 * scalers with a fixed factor.
 */
#include "app/theme/text_scaler.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni {
namespace {

std::shared_ptr<const TextScaler> systemScaling(double factor)
{
    return std::make_shared<const LinearTextScaler>(factor);
}

TEST(ReadingTextScalerTest, MultipliesTheSystemsScalingByTheReadingFactor)
{
    const ReadingTextScaler scaler(systemScaling(1.5), 1.2);
    EXPECT_DOUBLE_EQ(scaler.scale(10), 18);
    EXPECT_DOUBLE_EQ(scaler.textScaleFactor(), 1.8);
    const ReadingTextScaler none(LinearTextScaler::noScaling(), 1.0);
    EXPECT_DOUBLE_EQ(none.scale(17), 17);
}

TEST(ReadingTextScalerTest, BoundsHoldOnlyOnceClamped)
{
    const ReadingTextScaler scaler(systemScaling(2), 1.2);
    EXPECT_DOUBLE_EQ(scaler.scale(10), 24);
    // The bounds apply to the product, not to the reading factor alone: 2 * 1.2 = 2.4 is cut to
    // 1.5, so 10 becomes 15. Before clamping, the full 24 comes through.
    const ReadingTextScaler capped = scaler.clamp(0, 1.5);
    EXPECT_DOUBLE_EQ(capped.scale(10), 15);
    EXPECT_DOUBLE_EQ(capped.textScaleFactor(), 1.5);
    // With the upper bound left out only the minimum acts, lifting 0.8 to 0.9.
    const ReadingTextScaler raised = ReadingTextScaler(systemScaling(1), 0.8).clamp(0.9);
    EXPECT_DOUBLE_EQ(raised.scale(10), 9);
}

TEST(ReadingTextScalerTest, ClampNarrowsAndNeverLetsTheMinimumPassTheMaximum)
{
    struct Case
    {
        double firstMin, firstMax, secondMin, secondMax, min, max;
    };
    // A second clamp can narrow the range but not widen it. In the third row the new minimum of
    // 3.0 lies above the existing maximum of 2.0, so both bounds end at 2.0.
    const Case cases[] = {
        { 0.5, 2.0, 0.8, 1.5, 0.8, 1.5 },
        { 0.8, 1.5, 0.5, 2.0, 0.8, 1.5 },
        { 0.5, 2.0, 3.0, ReadingTextScaler::unbounded, 2.0, 2.0 },
        { 0.0, ReadingTextScaler::unbounded, 0.0, 1.0, 0.0, 1.0 },
    };
    const ReadingTextScaler scaler(LinearTextScaler::noScaling(), 1.1);
    for (const Case &c : cases) {
        const ReadingTextScaler clamped = scaler.clamp(c.firstMin, c.firstMax).clamp(c.secondMin, c.secondMax);
        EXPECT_EQ(clamped.minScaleFactor(), c.min);
        EXPECT_EQ(clamped.maxScaleFactor(), c.max);
        EXPECT_EQ(clamped.readingFactor(), 1.1);
    }
}

TEST(ReadingTextScalerTest, ANestedScopeReplacesTheFactorInsteadOfMultiplying)
{
    const ReadingTextScaler outer = ReadingTextScaler(systemScaling(1.5), 1.2).clamp(0.5, 3);
    // The result is 1.5 * 0.8 = 1.2, so 10 becomes 12. Multiplying with the outer 1.2 as well
    // would give 14.4.
    const ReadingTextScaler inner = outer.withReading(0.8);
    EXPECT_DOUBLE_EQ(inner.scale(10), 12);
    EXPECT_EQ(inner.minScaleFactor(), 0.5);
    EXPECT_EQ(inner.maxScaleFactor(), 3);
    EXPECT_TRUE(inner.base()->equals(*outer.base()));
}

TEST(ReadingTextScalerTest, EqualityComparesKindAndAllFourFields)
{
    const ReadingTextScaler a(systemScaling(1.5), 1.1);
    // The two bases are separate objects, so equality has to compare their values and not their
    // pointers.
    EXPECT_EQ(a, ReadingTextScaler(systemScaling(1.5), 1.1));
    EXPECT_EQ(a.hash(), ReadingTextScaler(systemScaling(1.5), 1.1).hash());
    EXPECT_FALSE(a == ReadingTextScaler(systemScaling(1.0), 1.1));
    EXPECT_FALSE(a == a.withReading(1.2));
    EXPECT_FALSE(a == a.clamp(0.5));
    // Both scale by 1.65, since 1.5 * 1.1 gives the same factor, but scalers of different kinds
    // are not equal.
    EXPECT_FALSE(a == LinearTextScaler(1.65));
}

TEST(ReadingTextScalerTest, TextFormNamesTheFactorAndTheBase)
{
    EXPECT_EQ(ReadingTextScaler(LinearTextScaler::noScaling(), 1.1).toString(),
        QStringLiteral("ReadingTextScaler(읽기 1.10 · 바탕 no scaling)"));
}

} // namespace
} // namespace tavoni
