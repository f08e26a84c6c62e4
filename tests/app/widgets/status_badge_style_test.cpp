/*
 * Checks the two colours a status badge uses for each variant, including the fallback for a value
 * outside the known ones. The style is asked for label and fill separately, and both are compared
 * with their alpha.
 */
#include "app/widgets/app_status_badge_style.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(AppStatusBadgeStyleTest, EachVariantDrawsItsLabelOnATwelvePercentFillOfTheSameColour)
{
    struct Case
    {
        const char *name;
        int variant;
        QRgb label;
        // Same red, green and blue as the label, with alpha 0x1F: 31 of 255, or about 12 percent.
        QRgb fill;
    } cases[] = {
        { "primary", AppStatusBadgeVariant::Primary, 0xFF10B981, 0x1F10B981 },
        { "danger", AppStatusBadgeVariant::Danger, 0xFFEF4444, 0x1FEF4444 },
        { "neutral", AppStatusBadgeVariant::Neutral, 0xFF6E6E6E, 0x1F6E6E6E },
        { "warning", AppStatusBadgeVariant::Warning, 0xFFFFB300, 0x1FFFB300 },
        { "unknown draws as primary", 99, 0xFF10B981, 0x1F10B981 },
    };
    AppStatusBadgeStyle style;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(style.label(c.variant), QColor::fromRgba(c.label));
        EXPECT_EQ(style.fill(c.variant), QColor::fromRgba(c.fill));
    }
}

} // namespace
} // namespace tavoni
