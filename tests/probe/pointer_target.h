#pragma once

#include <QPointF>

class QQuickItem;
class QQuickWindow;

namespace tavoni::probe {

/// The item a press at `scenePosition` would reach first: of the visible, enabled items there that take the left
/// button themselves or through a pointer handler, the one painted last. None when nothing takes it.
QQuickItem *pointerTarget(QQuickWindow *window, QPointF scenePosition);

/// Whether a press meant for `target` at its position lands on it: the item that takes the press is `target`, one
/// of its ancestors, or lies in the same layer (the same page, popup or top-level layer of the root view, as a
/// card's mouse area over its title does); not one of another layer above it, such as a dialog's dimmer or the
/// intro fading out.
bool reaches(QQuickItem *taker, QQuickItem *target);

/// Whether `item` lies on a page of a stack view that is still moving pages in or out: the stack view takes every
/// press meanwhile.
bool onMovingPage(QQuickItem *item);

} // namespace tavoni::probe
