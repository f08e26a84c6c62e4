/*
 * Converts between Qt's rectangles and the host's edge-based ones, and lists the screens with
 * them.
 */
#include "host/screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavoni::host {

Rect toRect(const QRect &rect)
{
    // The far edges are exclusive: x 100 and width 50 give 150, where QRect::right() gives 149.
    // Widening first keeps the sum from overflowing int.
    return { rect.x(), rect.y(), qint64(rect.x()) + rect.width(), qint64(rect.y()) + rect.height() };
}

QRect toQRect(const Rect &rect)
{
    return QRect(int(rect.left), int(rect.top), int(rect.width()), int(rect.height()));
}

Monitors currentMonitors()
{
    Monitors monitors;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        monitors.list.push_back({ toRect(screens[i]->geometry()), toRect(screens[i]->availableGeometry()) });
        if (screens[i] == QGuiApplication::primaryScreen())
            monitors.primary = std::size_t(i);
    }
    return monitors;
}

} // namespace tavoni::host
