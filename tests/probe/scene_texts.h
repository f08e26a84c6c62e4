#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QQuickItem;
class QQuickWindow;

namespace tavoni::probe {

/// A text the user can see: the item showing it (or naming itself with it for assistive technology, as an icon
/// button does) and the part of that item inside the window and inside every ancestor that clips.
struct ShownText
{
    QQuickItem *item = nullptr;
    /// What the item shows, as plain text with its invisible joiners removed and its white space collapsed.
    QString text;
    /// The item's accessible name, the same way; empty without one.
    QString accessibleName;
    /// In scene coordinates.
    QRectF visibleRect;
};

/// Whether a text is looked for as a whole text or as a part of one.
enum class TextMatch { whole, part };

/// `text` as it is compared: format characters (the joiners that keep Korean words whole) dropped, white space
/// collapsed.
QString comparable(const QString &text);

/// Every item of `window` that shows a text or has an accessible name and can be seen: visible, not fully
/// transparent, and with some of it inside the window and its clipping ancestors. In the order of the item tree.
QList<ShownText> shownTexts(QQuickWindow *window);

/// The shown items whose text or accessible name is `text`, leaving out those inside another one that matches (a
/// button named "확인" and its label "확인" are one target).
QList<ShownText> itemsShowing(QQuickWindow *window, const QString &text);

/// The items whose text or accessible name is `text` (or holds it) and that would be seen if a scrolling view around
/// them were scrolled: visible and not transparent, but outside what their scrolling views show now.
QList<ShownText> itemsScrolledAway(QQuickWindow *window, const QString &text, TextMatch match);

/// Scrolls the innermost scrolling view around `item` so that it shows the item's middle, as a user scrolls to it.
void scrollIntoView(QQuickItem *item);

/// Whether some shown text or accessible name contains `text`.
bool anyShows(QQuickWindow *window, const QString &text);

} // namespace tavoni::probe
