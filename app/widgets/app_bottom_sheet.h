#pragma once

#include "platform/async/future.h"

#include <QString>
#include <QVariant>

class QQmlComponent;
class QQuickItem;

namespace tavoni {

/// The app's modal bottom sheet: a titled frame around any content, rising from the bottom of the window.
class AppBottomSheet
{
public:
    /// Opens the sheet over the window of `context` with `body` made inside it. The body closes the sheet with a
    /// value by emitting a `done(var value)` signal of its own. Completes with that value, or with none when the
    /// sheet is dismissed (a click on the barrier, Escape or a downward drag). `isScrollControlled` lets the
    /// sheet grow to the window's full height; otherwise it stops at 9/16 of it.
    static async::Future<QVariant> show(
        QQuickItem *context, QQmlComponent *body, const QString &title, bool isScrollControlled = false);
};

} // namespace tavoni
