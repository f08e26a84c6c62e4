#pragma once

class QQuickWindow;

namespace tavoni {

/// Gives the window's palette the app's colours where Qt's own pieces draw with it (the file dialog's current row,
/// a selection in its fields): the accent behind primary text, which reads at better than 4.5:1 on the accent and
/// on the pale tint of it the dialog lays over its rows.
void applyWindowPalette(QQuickWindow &window);

} // namespace tavoni
