#include "tests/probe/pointer_target.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace tavoni::probe {

namespace {

bool takesPress(QQuickItem *item)
{
    if (item->acceptedMouseButtons() & Qt::LeftButton)
        return true;
    // A pointer handler (a TapHandler) is a child object of the item it serves.
    for (QObject *child : item->children()) {
        if (child->inherits("QQuickPointerHandler") && child->property("enabled").toBool())
            return true;
    }
    return false;
}

/// Whether `scenePosition` falls inside `item` and inside every ancestor of it that clips.
bool inside(QQuickItem *item, QPointF scenePosition)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if ((at == item || at->clip()) && !at->contains(at->mapFromScene(scenePosition)))
            return false;
    }
    return true;
}

/// The items under `item` in the order Qt Quick paints them: children below zero first, then the item, then the
/// other children, each group by rising z.
void inPaintOrder(QQuickItem *item, QList<QQuickItem *> &order)
{
    // Neither an invisible nor a disabled item nor anything under it takes a press.
    if (!item->isVisible() || !item->isEnabled())
        return;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
        [](const QQuickItem *left, const QQuickItem *right) { return left->z() < right->z(); });
    auto child = children.begin();
    for (; child != children.end() && (*child)->z() < 0; ++child)
        inPaintOrder(*child, order);
    order.append(item);
    for (; child != children.end(); ++child)
        inPaintOrder(*child, order);
}

/// The layer `item` belongs to: the popup or the page of a stack view it lies on, otherwise the layer of the root
/// view it lies in (a child of the window's content item's child: the screens, the intro, a modal host).
QQuickItem *layerOf(QQuickItem *item)
{
    QList<QQuickItem *> chain;
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickPopupItem"))
            return at;
        if (at->parentItem() && at->parentItem()->inherits("QQuickStackView"))
            return at;
        chain.prepend(at);
    }
    return chain.value(2, item);
}

} // namespace

QQuickItem *pointerTarget(QQuickWindow *window, QPointF scenePosition)
{
    QList<QQuickItem *> order;
    inPaintOrder(window->contentItem(), order);
    for (auto item = order.crbegin(); item != order.crend(); ++item) {
        if (takesPress(*item) && inside(*item, scenePosition))
            return *item;
    }
    return nullptr;
}

bool reaches(QQuickItem *taker, QQuickItem *target)
{
    return !taker || taker == target || taker->isAncestorOf(target) || layerOf(taker) == layerOf(target);
}

bool onMovingPage(QQuickItem *item)
{
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (at->inherits("QQuickStackView") && at->property("busy").toBool())
            return true;
    }
    return false;
}

} // namespace tavoni::probe
