#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

Q_MOC_INCLUDE("app/widgets/positioned_list_controller.h")

namespace tavoni {

class PositionedListController;

/// Sends a reading tab's list back to its top after a second tap on its tab. Each glide answers whether it moved
/// anything: a list not laid out yet is left alone, so a tab that follows playback keeps following.
class TabTopGlide : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int durationMs = 450;

    using QObject::QObject;

    /// The standard ease of the back-to-top glide: a cubic bezier through (0.4, 0) and (0.2, 1).
    static QEasingCurve curve();

    /// The first vertical flickable below `context` (not `context` itself), depth first in child order; null when
    /// there is none.
    static QQuickItem *firstVerticalScrollable(const QQuickItem *context);

    /// The alignment that puts a positioned list's first row where its own top padding puts it, allowing for the
    /// part of the phone's video slot that comes back into view: (topPadding + anchor × hidden) / viewportHeight,
    /// between 0 and 1. A negative hidden amount counts as none; without a viewport height it is 0.
    static double listTopAlignment(double topPadding, double anchor, double hidden, double viewportHeight);

    /// Glides `scrollable` to the content offset `contentY` (a jump under reduced motion in `context`'s run); the
    /// user's own drag stops it.
    static void glideTo(QQuickItem *scrollable, double contentY, const QObject *context);
    /// Glides the first vertical flickable below `context` to its top (a jump under reduced motion); false when
    /// there is none or it has no size yet.
    Q_INVOKABLE static bool glideToTop(QQuickItem *context);
    /// Glides the list `controller` moves to its first row (a jump to it under reduced motion); false when the
    /// controller has no laid-out list with rows.
    Q_INVOKABLE static bool glideListToTop(
        QQuickItem *context, tavoni::PositionedListController *controller, double topPadding);
};

} // namespace tavoni
