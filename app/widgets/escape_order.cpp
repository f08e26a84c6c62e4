#include "app/widgets/escape_order.h"

#include "app/widgets/escape_layer.h"
#include "platform/async/guard.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace tavoni {

namespace {

const QString escapeOrderTag = QStringLiteral("[EscapeOrder] ");

// A field the user types into: a one-line field or a text area that takes input.
bool isTextField(const QQuickItem *item)
{
    if (!item)
        return false;
    if (item->inherits("QQuickTextInput"))
        return true;
    return item->inherits("QQuickTextEdit") && !item->property("readOnly").toBool();
}

} // namespace

EscapeLayer *escapeLayerToClose(QQuickItem *page, const QQuickItem *focused)
{
    EscapeLayer *last = nullptr;
    EscapeLayer *holdingFocus = nullptr;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        for (QObject *child : item->children()) {
            auto *layer = qobject_cast<EscapeLayer *>(child);
            if (!layer || !layer->isActive())
                continue;
            last = layer;
            if (focused && (item == focused || item->isAncestorOf(focused)))
                holdingFocus = layer;
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    if (page)
        walk(page);
    return holdingFocus ? holdingFocus : last;
}

bool EscapeOrder::escape(QQuickItem *page)
{
    return async::guard(escapeOrderTag, [&] {
        if (!page || !page->window())
            return false;
        QQuickItem *focused = page->window()->activeFocusItem();
        if (EscapeLayer *layer = escapeLayerToClose(page, focused)) {
            Q_EMIT layer->escaped();
            return true;
        }
        // Forcing the focus onto a scope around the field would hand it straight back to the field, the scope's
        // own choice; the field lets go instead.
        if (isTextField(focused) && page->isAncestorOf(focused)) {
            focused->setFocus(false, Qt::OtherFocusReason);
            return true;
        }
        return false;
    });
}

} // namespace tavoni
