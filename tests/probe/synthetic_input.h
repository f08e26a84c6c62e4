#pragma once

#include <QPointF>
#include <QString>

class QQuickWindow;

namespace tavoni::probe {

/// A press and release of the left mouse button at `scenePosition`, delivered to the window as the window system
/// delivers a click.
void tap(QQuickWindow *window, QPointF scenePosition);

/// Each character of `text` as a key press and release carrying it, to the item with the keyboard focus; false
/// when no item has it.
bool typeText(QQuickWindow *window, const QString &text);

/// The key `name` as Qt writes key sequences ("Return", "Escape", "Ctrl+A"), pressed and released; an empty
/// answer, or why not.
QString pressKey(QQuickWindow *window, const QString &name);

} // namespace tavoni::probe
