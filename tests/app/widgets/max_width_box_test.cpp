#include "app/widgets/max_width_box.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(MaxWidthBoxTest, AReadingColumnIsAtMostItsWidthAndKeepsItsMinimumPadding)
{
    const struct
    {
        qreal width;
        qreal pad;
        ReadingPadding expected;
    } cases[] = {
        { 1280, 16, { 230, 16 } }, // wide: half of what lies beyond 820
        { 860, 24, { 24, 24 } }, // 20 beyond is less than the minimum
        { 820, 16, { 16, 16 } }, { 400, 16, { 16, 16 } }, // narrow: the minimum alone
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaxWidthRules::readingPadding(c.width, c.pad), c.expected) << c.width;
}

} // namespace
} // namespace tavoni
