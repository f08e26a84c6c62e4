/*
 * Computes a drawer's tap test, panel position and dimming in free functions; the QML-facing
 * methods first turn plain ints into enum values, then call them under a guard.
 */
#include "app/widgets/app_side_drawer_style.h"

#include "app/theme/palette.h"
#include "platform/async/guard.h"

#include <QLineF>

namespace tavoni {

namespace {

const QString appSideDrawerStyleTag = QStringLiteral("[AppSideDrawer] ");

/// How far, in pixels, a press may wander and still be a tap.
constexpr double kTapSlop = 10;

} // namespace

bool appSideDrawerIsTap(QPointF pressed, QPointF released)
{
    // Measures the straight line between the end points, so a press that wanders off and returns
    // still counts; exactly 10 px does not.
    return QLineF(pressed, released).length() < kTapSlop;
}

bool appSideDrawerBarrierTap(QPointF pressed, QPointF released, const QRectF &panel)
{
    return appSideDrawerIsTap(pressed, released) && !panel.contains(pressed);
}

double appSideDrawerPanelX(
    AppDrawerSide::Value side, double openness, double width, double panelWidth, double closedOvershoot)
{
    // A 300 px panel with overshoot 20 at openness 0.25 hides 240 px: x is -240 on the left, or
    // 340 on the right of a 400 px drawer.
    const double hidden = (panelWidth + closedOvershoot) * (1 - openness);
    return side == AppDrawerSide::Left ? -hidden : width - panelWidth + hidden;
}

QColor appSideDrawerBarrierColor(AppDrawerRole::Value role)
{
    return palette::color(
        role == AppDrawerRole::Companion ? palette::companionDrawerBarrier : palette::blockingDrawerBarrier);
}

double AppSideDrawerStyle::panelX(
    int side, double openness, double width, double panelWidth, double closedOvershoot) const
{
    return async::guard(appSideDrawerStyleTag, [&] {
        return appSideDrawerPanelX(side == AppDrawerSide::Right ? AppDrawerSide::Right : AppDrawerSide::Left, openness,
            width, panelWidth, closedOvershoot);
    });
}

QColor AppSideDrawerStyle::barrierColor(int role) const
{
    // A role other than Companion falls back to the blocking colour.
    return async::guard(appSideDrawerStyleTag, [&] {
        return appSideDrawerBarrierColor(
            role == AppDrawerRole::Companion ? AppDrawerRole::Companion : AppDrawerRole::Blocking);
    });
}

} // namespace tavoni
