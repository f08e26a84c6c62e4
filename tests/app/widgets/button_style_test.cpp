/*
 * Checks the pure rules behind a button's look, without a window: colours by variant and state,
 * the mapping from dialog actions to variants, and the scale of a label that does not fit. The C++
 * functions are called directly with tables of cases, while AppButtonStyle is checked as the face
 * QML calls, which takes plain integers and QVariants.
 */
#include "app/widgets/app_button_style.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// Keeps the alpha byte, which the QColor constructor taking a QRgb ignores: through that one, the
// ghost fill 0x00000000 would become opaque black instead of transparent.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

struct ColorCase
{
    const char *name;
    AppButtonVariant::Value variant;
    bool enabled;
    // Empty means the variant and state choose the text colour; a set value replaces the text
    // colour only, never the fill or the border.
    std::optional<QColor> textOverride;
    QRgb fill;
    QRgb text;
    bool bordered;
};

TEST(AppButtonColorsTest, FillTextAndBorderFollowVariantAndState)
{
    const ColorCase cases[] = {
        { "primary", AppButtonVariant::Primary, true, {}, 0xFF10B981, 0xFFFFFFFF, false },
        { "secondary", AppButtonVariant::Secondary, true, {}, 0xFFF5F5F5, 0xFF1B1B1B, true },
        { "ghost", AppButtonVariant::Ghost, true, {}, 0x00000000, 0xFF1B1B1B, false },
        { "outlined", AppButtonVariant::Outlined, true, {}, 0xFFFFFFFF, 0xFF1B1B1B, true },
        { "destructive", AppButtonVariant::Destructive, true, {}, 0xFFEF4444, 0xFFFFFFFF, false },
        // Without a tap handler every variant greys out, but secondary and outlined keep their line.
        { "disabled primary", AppButtonVariant::Primary, false, {}, 0xFFF2F2F2, 0xFF9E9E9E, false },
        { "disabled secondary", AppButtonVariant::Secondary, false, {}, 0xFFF2F2F2, 0xFF9E9E9E, true },
        { "disabled outlined", AppButtonVariant::Outlined, false, {}, 0xFFF2F2F2, 0xFF9E9E9E, true },
        { "disabled ghost", AppButtonVariant::Ghost, false, {}, 0xFFF2F2F2, 0xFF9E9E9E, false },
        // A given text colour wins in every state.
        { "override enabled", AppButtonVariant::Primary, true, argb(0xFF123456), 0xFF10B981, 0xFF123456, false },
        { "override disabled", AppButtonVariant::Secondary, false, argb(0xFF123456), 0xFFF2F2F2, 0xFF123456, true },
    };
    for (const ColorCase &c : cases) {
        SCOPED_TRACE(c.name);
        const AppButtonColors colors = appButtonColors(c.variant, c.enabled, c.textOverride);
        EXPECT_EQ(colors.fill, argb(c.fill));
        EXPECT_EQ(colors.text, argb(c.text));
        EXPECT_EQ(colors.bordered, c.bordered);
    }
}

TEST(AppButtonColorsTest, QmlFaceReadsAnUndefinedOverrideAsNone)
{
    AppButtonStyle style;
    // An undefined QML value arrives as an invalid QVariant and must count as no override, so the
    // disabled grey shows rather than an invalid colour.
    EXPECT_EQ(style.text(AppButtonVariant::Primary, false, QVariant()), argb(0xFF9E9E9E));
    EXPECT_EQ(style.text(AppButtonVariant::Primary, false, QVariant::fromValue(argb(0xFF00FF00))), argb(0xFF00FF00));
    EXPECT_EQ(style.fill(99, true), argb(0xFF10B981)) << "an unknown variant draws as primary";
}

TEST(AppButtonVariantTest, DialogActionsDrawWithTheirButtonVariants)
{
    EXPECT_EQ(appButtonVariantFor(AppDialogActionVariant::Primary), AppButtonVariant::Primary);
    EXPECT_EQ(appButtonVariantFor(AppDialogActionVariant::Danger), AppButtonVariant::Destructive);
    EXPECT_EQ(appButtonVariantFor(AppDialogActionVariant::Ghost), AppButtonVariant::Ghost);
}

TEST(AppButtonLabelTest, LabelShrinksToEightyFivePercentBeforeItWraps)
{
    // The scale is available / natural, held between 0.85 and 1. A label of 110 in 100 gets about
    // 0.909; one of 300 would need 0.333 but stops at 0.85. A negative available width means no
    // limit, so the scale stays 1.
    struct Case
    {
        const char *name;
        double natural;
        double available;
        double scale;
    } cases[] = {
        { "fits", 80, 100, 1.0 },
        { "exactly as wide", 100, 100, 1.0 },
        { "ten percent wider stays on one line, smaller", 110, 100, 100.0 / 110.0 },
        { "at the limit", 100 / 0.85, 100, 0.85 },
        { "longer wraps and keeps the limit", 300, 100, 0.85 },
        { "unbounded row", 500, -1, 1.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(appButtonLabelScale(c.natural, c.available), c.scale, 1e-9);
    }
    // The label is laid out before it is scaled, so it may be wider than its room: 85 / 0.85 =
    // 100, which fills 85 once shrunk. A negative width stays negative and so still means no
    // limit.
    EXPECT_NEAR(appButtonLabelLayoutWidth(85), 100, 1e-9);
    EXPECT_LT(appButtonLabelLayoutWidth(-1), 0);
}

} // namespace
} // namespace tavoni
