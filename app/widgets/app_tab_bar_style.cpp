#include "app/widgets/app_tab_bar_style.h"

#include "app/theme/palette.h"
#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString appTabBarStyleTag = QStringLiteral("[AppTabBar] ");

/// An icon-only button and a placeholder take this much room at the end of the bar.
constexpr double kIconButtonRoom = 52;
constexpr double kLabelledRowEndMargin = 8;
/// Horizontal padding around a labelled button's icon and label, both sides together.
constexpr double kLabelledButtonPadding = 16;

} // namespace

AppTabBarTrailing appTabBarTrailing(bool hasOverlay, const QString &label, bool placeholder, bool hasSecond)
{
    AppTabBarTrailing trailing;
    if (!hasOverlay)
        return trailing;
    if (!label.isEmpty()) {
        trailing.labelled = true;
        trailing.rowEndMargin = kLabelledRowEndMargin;
        trailing.secondShown = hasSecond;
        return trailing;
    }
    trailing.iconButtonShown = !placeholder;
    trailing.stripEndGap = kIconButtonRoom;
    return trailing;
}

double appTabBarLabelledButtonWidth(bool placeholder, double contentWidth)
{
    return placeholder ? kIconButtonRoom : contentWidth + kLabelledButtonPadding;
}

QColor AppTabBarStyle::tint(bool active) const
{
    return async::guard(
        appTabBarStyleTag, [&] { return palette::color(active ? palette::accent : palette::textSecondary); });
}

} // namespace tavoni
