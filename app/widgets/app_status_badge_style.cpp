/*
 * Derives a badge's label and fill from a single palette colour per variant, so the two cannot
 * drift apart. Ints from QML pass through variantFrom before the lookup.
 */
#include "app/widgets/app_status_badge_style.h"

#include "app/theme/palette.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString appStatusBadgeStyleTag = QStringLiteral("[AppStatusBadge] ");

constexpr double kFillOpacity = 0.12;

QRgb labelOf(AppStatusBadgeVariant::Value variant)
{
    switch (variant) {
    case AppStatusBadgeVariant::Primary:
        return palette::accent;
    case AppStatusBadgeVariant::Danger:
        return palette::danger;
    case AppStatusBadgeVariant::Neutral:
        return palette::textSecondary;
    case AppStatusBadgeVariant::Warning:
        return palette::warning;
    }
    // Reached only by a value outside the cases above; without it such a value would run off the
    // end of the function, which is undefined behaviour.
    return palette::accent;
}

AppStatusBadgeVariant::Value variantFrom(int value)
{
    // Takes Primary as the lowest and Warning as the highest value, so a variant added beyond
    // Warning draws as primary until this bound moves.
    return value >= AppStatusBadgeVariant::Primary && value <= AppStatusBadgeVariant::Warning
        ? AppStatusBadgeVariant::Value(value)
        : AppStatusBadgeVariant::Primary;
}

} // namespace

AppStatusBadgeColors appStatusBadgeColors(AppStatusBadgeVariant::Value variant)
{
    const QRgb label = labelOf(variant);
    return { palette::color(label), palette::color(palette::withOpacity(label, kFillOpacity)) };
}

QColor AppStatusBadgeStyle::label(int variant) const
{
    return async::guard(appStatusBadgeStyleTag, [&] { return appStatusBadgeColors(variantFrom(variant)).label; });
}

QColor AppStatusBadgeStyle::fill(int variant) const
{
    return async::guard(appStatusBadgeStyleTag, [&] { return appStatusBadgeColors(variantFrom(variant)).fill; });
}

} // namespace tavoni
