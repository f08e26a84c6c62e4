#include "app/theme/window_palette.h"

#include "app/theme/palette.h"

#include <QQuickWindow>
#include <QVariant>

namespace tavoni {

void applyWindowPalette(QQuickWindow &window)
{
    // The window's palette is a QML object the public C++ interface does not name; its colour properties set every
    // colour group at once.
    QObject *colors = window.property("palette").value<QObject *>();
    if (!colors)
        return;
    colors->setProperty("highlight", palette::color(palette::accent));
    colors->setProperty("highlightedText", palette::color(palette::textPrimary));
}

} // namespace tavoni
