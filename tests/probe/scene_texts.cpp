/*
 * Finds the texts a user could read in a Qt Quick window by walking its item tree, and scrolls to
 * those out of view. The walk normalises what it records with comparable, and the searches treat
 * the wanted text the same way, so line breaks and joiners never decide a match. Qt Quick's
 * private classes are recognised by class name and read through properties, which needs no private
 * headers. Nothing is cached: results point at items the scene owns, so they should be used at
 * once and looked up again on the next try.
 */
#include "tests/probe/scene_texts.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cstring>

namespace tavoni::probe {

namespace {

// The values of Qt Quick's Text.TextFormat.
constexpr int kPlainText = 0;
constexpr int kRichText = 1;
constexpr int kAutoText = 2;
constexpr int kMarkdownText = 3;

QString plainOf(const QString &text, int format)
{
    // Automatic format follows Qt's own guess, so a plain title with a stray "&" is not put
    // through the HTML parser.
    if (format == kPlainText || (format == kAutoText && !Qt::mightBeRichText(text)))
        return text;
    if (format == kMarkdownText) {
        QTextDocument document;
        document.setMarkdown(text);
        return document.toPlainText();
    }
    // Rich and styled text alike: the markup goes, the entities become their characters.
    return QTextDocumentFragment::fromHtml(text).toPlainText();
}

/// The text an item draws, as plain text; empty for an item that draws none.
QString drawnText(QQuickItem *item)
{
    // displayText is what the field draws: for a password field the mask characters, not the
    // password.
    if (item->inherits("QQuickTextInput"))
        return item->property("displayText").toString();
    // An item without this property yields 0, which is harmless because the value is used only for
    // the two classes below.
    const int format = item->property("textFormat").toInt();
    if (item->inherits("QQuickText"))
        return plainOf(item->property("text").toString(), format);
    if (item->inherits("QQuickTextEdit")) {
        if (format == kPlainText)
            return item->property("text").toString();
        // A rich text edit hands out its markup as `text`; this is what it shows.
        QString plain;
        // getText is reached by name through the meta-object; the range from 0 to length covers
        // the whole document. If the call fails, `plain` stays empty and the item counts as
        // showing no text.
        QMetaObject::invokeMethod(
            item, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0), Q_ARG(int, item->property("length").toInt()));
        return plain;
    }
    return QString();
}

// Looks through the QObject children, not childItems, because the attached object is not a visual
// item.
QString accessibleNameOf(QQuickItem *item)
{
    // The attached object of `Accessible` is a child of its item.
    for (QObject *child : item->children()) {
        if (std::strcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child->property("name").toString();
    }
    return QString();
}

/// The part of `item` the user can see, in scene coordinates; empty when none. With `unscrolled`, as if nothing
/// around it clipped and the window were as large as needed: what scrolling could bring into view.
QRectF visiblePart(QQuickItem *item, const QRectF &windowRect, bool unscrolled)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return QRectF();
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // Clips the item to the window, then to each clipping ancestor in turn; the loop stops once
    // nothing is left.
    if (!unscrolled)
        rect &= windowRect;
    qreal opacity = 1.0;
    for (QQuickItem *at = item; at && !rect.isEmpty(); at = at->parentItem()) {
        // Opacity multiplies down the tree: 0.1 on an item inside a parent of 0.05 gives 0.005,
        // under the limit below, so the item counts as unseen though neither is zero.
        opacity *= at->opacity();
        // The item's own clip is skipped, since it cuts its children and not its own bounds.
        if (at != item && at->clip() && !unscrolled)
            rect &= at->mapRectToScene(at->clipRect());
    }
    return opacity > 0.01 ? rect : QRectF();
}

void collect(QQuickItem *item, const QRectF &windowRect, bool scrolledAway, QList<ShownText> &found)
{
    // An invisible item hides everything under it.
    if (!item->isVisible())
        return;
    const QString text = comparable(drawnText(item));
    const QString name = comparable(accessibleNameOf(item));
    if (!text.isEmpty() || !name.isEmpty()) {
        const QRectF rect = visiblePart(item, windowRect, false);
        // An item is scrolled away when nothing of it shows now but something would without
        // clipping; a transparent or zero-sized one fails both tests. It is recorded with an empty
        // rectangle, so there is no point on it to tap.
        if (!scrolledAway && !rect.isEmpty())
            found.append({ item, text, name, rect });
        else if (scrolledAway && rect.isEmpty() && !visiblePart(item, windowRect, true).isEmpty())
            found.append({ item, text, name, QRectF() });
    }
    // Children are visited even when this item has no size or shows no text, as they may lie
    // outside its bounds and still be drawn.
    for (QQuickItem *child : item->childItems())
        collect(child, windowRect, scrolledAway, found);
}

// The candidates were normalised when collected, so only the wanted text needs it here. Text and
// accessible name are each tried, and an item matching by both is listed once.
QList<ShownText> matching(const QList<ShownText> &candidates, const QString &text, TextMatch match)
{
    const QString wanted = comparable(text);
    QList<ShownText> matches;
    for (const ShownText &shown : candidates) {
        const bool hit = match == TextMatch::whole
            ? shown.text == wanted || shown.accessibleName == wanted
            : shown.text.contains(wanted) || shown.accessibleName.contains(wanted);
        if (hit)
            matches.append(shown);
    }
    return matches;
}

// Compares within the matches only, so a container that does not match never hides the match
// inside it.
bool insideAnother(const ShownText &candidate, const QList<ShownText> &matches)
{
    for (const ShownText &other : matches) {
        if (other.item != candidate.item && other.item->isAncestorOf(candidate.item))
            return true;
    }
    return false;
}

} // namespace

QString comparable(const QString &text)
{
    // Format characters go before the white space is collapsed: in "a", space, joiner, space, "b"
    // the joiner would otherwise keep the two spaces apart.
    QString kept;
    kept.reserve(text.size());
    for (const QChar character : text) {
        if (character.category() != QChar::Other_Format)
            kept.append(character);
    }
    return kept.simplified();
}

QList<ShownText> shownTexts(QQuickWindow *window)
{
    QList<ShownText> found;
    if (window && window->contentItem())
        collect(window->contentItem(), QRectF(0, 0, window->width(), window->height()), false, found);
    return found;
}

QList<ShownText> itemsShowing(QQuickWindow *window, const QString &text)
{
    const QList<ShownText> matches = matching(shownTexts(window), text, TextMatch::whole);
    QList<ShownText> outermost;
    for (const ShownText &match : matches) {
        if (!insideAnother(match, matches))
            outermost.append(match);
    }
    return outermost;
}

// Also returns items outside the window with no scrolling view around them; scrollIntoView leaves
// those where they are.
QList<ShownText> itemsScrolledAway(QQuickWindow *window, const QString &text, TextMatch match)
{
    QList<ShownText> found;
    if (window && window->contentItem())
        collect(window->contentItem(), QRectF(0, 0, window->width(), window->height()), true, found);
    const QList<ShownText> matches = matching(found, text, match);
    QList<ShownText> outermost;
    for (const ShownText &match : matches) {
        if (!insideAnother(match, matches))
            outermost.append(match);
    }
    return outermost;
}

void scrollIntoView(QQuickItem *item)
{
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (!at->inherits("QQuickFlickable"))
            continue;
        // Relative to the view's top edge, so it already includes the current scroll; adding
        // contentY below turns it into a place in the content.
        const QPointF centre = item->mapToItem(at, QPointF(item->width() / 2, item->height() / 2));
        const qreal top = at->property("originY").toReal();
        // The origin need not be 0, as a list view may move it. The max keeps `lowest` from
        // falling under `top` when the content is shorter than the view, which std::clamp
        // requires.
        const qreal lowest = top + std::max<qreal>(0, at->property("contentHeight").toReal() - at->height());
        // Puts the item's middle at the view's middle: with a view 400 high, contentY 100 and the
        // middle at 500, wanted is 100 + 500 - 200 = 400. Content 1000 high allows up to 600, so
        // 400 stands, while a wanted 750 would stop at 600.
        const qreal wanted = at->property("contentY").toReal() + centre.y() - at->height() / 2;
        at->setProperty("contentY", std::clamp(wanted, top, lowest));
        // Only the nearest scrolling view moves, and only vertically; views further out stay as
        // they are.
        return;
    }
}

// Matches parts of texts, unlike itemsShowing: "Save" is found in "Save as".
bool anyShows(QQuickWindow *window, const QString &text)
{
    const QString wanted = comparable(text);
    for (const ShownText &shown : shownTexts(window)) {
        if (shown.text.contains(wanted) || shown.accessibleName.contains(wanted))
            return true;
    }
    return false;
}

} // namespace tavoni::probe
