#pragma once

#include "tests/support/event_loop.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

namespace tavoni::test {

/// Drags with the mouse from `from` by `dy` window pixels in steps of 5, pausing before the release so the list
/// does not fling; `beforeRelease` runs while the button is still down.
template<typename BeforeRelease> void dragBy(QQuickWindow &window, QPoint from, int dy, BeforeRelease beforeRelease)
{
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
    const int step = dy > 0 ? 5 : -5;
    QPoint at = from;
    for (int moved = 0; moved != dy; moved += step) {
        at.ry() += step;
        QTest::mouseMove(&window, at, 10);
    }
    drainEvents();
    beforeRelease(at);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at, 500);
    drainEvents();
}

inline void dragBy(QQuickWindow &window, QPoint from, int dy)
{
    dragBy(window, from, dy, [](QPoint) {});
}

/// One notch of a mouse wheel turned towards the user (later content) at `at`.
inline void wheelDown(QQuickWindow &window, QPoint at)
{
    QWheelEvent wheel(
        at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
}

/// Waits until `list` stops moving (a fling or a wheel's glide has run out).
inline bool waitUntilStill(const QQuickItem *list)
{
    return spinUntil([list] { return !list->property("moving").toBool(); });
}

} // namespace tavoni::test
