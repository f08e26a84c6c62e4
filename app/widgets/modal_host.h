#pragma once

#include "platform/async/future.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class QObject;
class QQuickItem;

namespace tavoni {

namespace router {
class Router;
}

/// Opens the kit's modal surfaces (dialogs, sheets, the action menu) over the window of the item that asks.
///
/// A surface is a QML popup of this folder with a `finished(var value)` signal that it emits once, when it has
/// closed, and an `open()` method. The returned future completes with that value, or with none (an invalid
/// QVariant) when the surface goes away without finishing, for example with its window. With no window to show
/// in, nothing opens and the future completes with none at once.
///
/// While a surface is open the router's top page counts as covered, like a page under another page: the router of
/// the page the asking item is part of, else the app's router while it is on screen.
class ModalHost
{
public:
    /// `file` is the QML file's name in this folder; `properties` are set before the surface opens. `wire` is
    /// called with the made surface before it opens, to connect its further signals.
    static async::Future<QVariant> open(QQuickItem *context, const QString &file, const QVariantMap &properties,
        const std::function<void(QObject *surface)> &wire = {});
    /// The same for a surface that lives beside the screen it serves: `pathInApp` is the QML file's path inside
    /// the app ("views/…/SomeDialog.qml").
    static async::Future<QVariant> openAt(QQuickItem *context, const QString &pathInApp, const QVariantMap &properties,
        const std::function<void(QObject *surface)> &wire = {});
    /// The router whose top page a surface opened from `context` covers; null when there is none.
    static router::Router *routerUnder(QQuickItem *context);
};

} // namespace tavoni
