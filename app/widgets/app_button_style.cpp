/*
 * Decides how a button looks and how far its label may shrink. The AppButtonStyle methods take
 * plain ints, bring them into range with variantFrom and read one field each from appButtonColors,
 * which holds the rules for disabled buttons and text overrides. The label functions work as a
 * pair: the layout width sets where a label wraps, and the scale then fits the wrapped block into
 * the real width.
 */
#include "app/widgets/app_button_style.h"

#include "app/theme/palette.h"
#include "platform/async/guard.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString appButtonStyleTag = QStringLiteral("[AppButton] ");

// The smallest scale a label is drawn at; beyond that it wraps instead.
constexpr double kLabelShrinkLimit = 0.85;

struct VariantLook
{
    QRgb fill;
    QRgb text;
    bool bordered;
};

VariantLook lookOf(AppButtonVariant::Value variant)
{
    switch (variant) {
    case AppButtonVariant::Primary:
        return { palette::accent, palette::surface, false };
    case AppButtonVariant::Secondary:
        return { palette::surfaceMuted, palette::textPrimary, true };
    case AppButtonVariant::Ghost:
        return { 0x00000000, palette::textPrimary, false };
    case AppButtonVariant::Outlined:
        return { palette::surface, palette::textPrimary, true };
    case AppButtonVariant::Destructive:
        return { palette::danger, palette::surface, false };
    }
    // Reached only by a value outside the enum, which then looks like Primary.
    return { palette::accent, palette::surface, false };
}

AppButtonVariant::Value variantFrom(int value)
{
    // Relies on Primary being the lowest and Destructive the highest enumerator; a variant added
    // outside that range would turn into Primary.
    return value >= AppButtonVariant::Primary && value <= AppButtonVariant::Destructive ? AppButtonVariant::Value(value)
                                                                                        : AppButtonVariant::Primary;
}

} // namespace

AppButtonColors appButtonColors(
    AppButtonVariant::Value variant, bool enabled, const std::optional<QColor> &textOverride)
{
    const VariantLook look = lookOf(variant);
    AppButtonColors colors;
    // Disabled buttons share one fill, so even a Ghost button, transparent when enabled, gets a
    // background.
    colors.fill = palette::color(enabled ? look.fill : palette::inputFill);
    // An override wins over the disabled colour too, so overridden text does not turn to the hint
    // colour.
    colors.text = textOverride ? *textOverride : palette::color(enabled ? look.text : palette::textHint);
    colors.bordered = look.bordered;
    return colors;
}

AppButtonVariant::Value appButtonVariantFor(AppDialogActionVariant::Value variant)
{
    switch (variant) {
    case AppDialogActionVariant::Primary:
        return AppButtonVariant::Primary;
    case AppDialogActionVariant::Danger:
        return AppButtonVariant::Destructive;
    case AppDialogActionVariant::Ghost:
        return AppButtonVariant::Ghost;
    }
    return AppButtonVariant::Primary;
}

QString appButtonAccessibleDescription(bool enabled, bool loading)
{
    // Checked before loading, so a button that is both disabled and loading is described as
    // unavailable only.
    if (!enabled)
        return QStringLiteral("사용할 수 없음");
    if (loading)
        return QStringLiteral("처리 중, 사용할 수 없음");
    return {};
}

double appButtonLabelLayoutWidth(double availableWidth)
{
    // A negative width means no limit and stays negative. Otherwise the label is laid out wider
    // than its space, by just what the smallest scale wins back: 85 available gives 100.
    return availableWidth < 0 ? -1 : availableWidth / kLabelShrinkLimit;
}

double appButtonLabelScale(double naturalWidth, double availableWidth)
{
    if (availableWidth < 0 || naturalWidth <= 0)
        return 1.0;
    // A label wider than the layout width wraps there, so the laid-out block is never wider than that.
    const double laidOut = std::min(naturalWidth, appButtonLabelLayoutWidth(availableWidth));
    // With 85 available, a natural width of 80 keeps scale 1, 95 gives about 0.89, and 120 wraps
    // at 100 and gives 0.85. With 0 available the laid-out width is 0 as well, so the division is
    // not reached.
    return laidOut <= availableWidth ? 1.0 : availableWidth / laidOut;
}

QColor AppButtonStyle::borderColor() const
{
    return palette::color(palette::border);
}

QColor AppButtonStyle::fill(int variant, bool enabled) const
{
    return async::guard(appButtonStyleTag, [&] { return appButtonColors(variantFrom(variant), enabled).fill; });
}

QColor AppButtonStyle::text(int variant, bool enabled, const QVariant &textOverride) const
{
    return async::guard(appButtonStyleTag, [&] {
        std::optional<QColor> override;
        // A missing, null or unreadable colour leaves the override empty, and the variant's own
        // text colour applies.
        if (textOverride.isValid() && !textOverride.isNull()) {
            const QColor given = textOverride.value<QColor>();
            if (given.isValid())
                override = given;
        }
        return appButtonColors(variantFrom(variant), enabled, override).text;
    });
}

bool AppButtonStyle::bordered(int variant) const
{
    // The border does not depend on the enabled state, so the value passed for it here makes no
    // difference.
    return async::guard(appButtonStyleTag, [&] { return appButtonColors(variantFrom(variant), true).bordered; });
}

} // namespace tavoni
