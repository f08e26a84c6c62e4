#pragma once

#include "app/widgets/widget_enums.h"
#include "platform/async/guard.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Whether a press that went down at `pressed` and came up at `released` (scene pixels) is a tap on a companion
/// drawer's barrier: it moved less than the tap slop. Anything longer is a drag or a scroll of the page beneath.
bool appSideDrawerIsTap(QPointF pressed, QPointF released);

/// Whether a press from `pressed` to `released` (scene pixels) closes a companion drawer whose open panel covers
/// `panel` (scene pixels): a tap that went down beside the panel. A tap on the panel belongs to the panel.
bool appSideDrawerBarrierTap(QPointF pressed, QPointF released, const QRectF &panel);

/// The x of a drawer's panel `panelWidth` wide in a drawer `width` wide, at `openness` from 0 (closed) to 1
/// (open). Closed, the panel lies beyond its edge by its width and `closedOvershoot` more, so its shadow goes too.
double appSideDrawerPanelX(
    AppDrawerSide::Value side, double openness, double width, double panelWidth, double closedOvershoot);

/// The dimming behind a drawer: darker for one that blocks the page than for a companion.
QColor appSideDrawerBarrierColor(AppDrawerRole::Value role);

/// The side drawer's rules as QML reads them.
class AppSideDrawerStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// Milliseconds the panel takes to slide in or out (before the motion rule applies).
    Q_PROPERTY(int slideDuration READ slideDuration CONSTANT)

public:
    using QObject::QObject;

    static constexpr int slideDuration() { return 260; }

    Q_INVOKABLE bool isBarrierTap(QPointF pressed, QPointF released, const QRectF &panel) const
    {
        return async::guard(
            QStringLiteral("[AppSideDrawer] "), [&] { return appSideDrawerBarrierTap(pressed, released, panel); });
    }
    Q_INVOKABLE double panelX(int side, double openness, double width, double panelWidth, double closedOvershoot) const;
    Q_INVOKABLE QColor barrierColor(int role) const;
};

} // namespace tavoni
