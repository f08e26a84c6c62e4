/*
 * Gives widget tests a real window to load QML into, search and operate with mouse and keyboard.
 * load() wraps a snippet, puts it into the window and waits until it is shown, and the searches
 * then walk the resulting tree. Input helpers drain the event loop before they return, so a test
 * can check the effect on the next line. The engine and the container live as long as the fixture,
 * while the loaded tree is replaced by each load().
 */
#include "tests/app/widgets/widget_window.h"

#include "tests/support/event_loop.h"
#include "tests/support/qml_scene.h"

#include <QDir>
#include <QTest>

#include <functional>

namespace tavoni::test {

WidgetWindow::WidgetWindow()
{
    serveAppQml(engine, container);
}

WidgetWindow::WidgetWindow(state::Overrides overrides)
    : container(std::move(overrides))
{
    serveAppQml(engine, container);
}

WidgetWindow::~WidgetWindow()
{
    // The tree goes first, while the engine and the container it uses still exist. Draining then
    // carries out the deletions that were put off.
    root.reset();
    drainEvents();
}

QQuickItem *WidgetWindow::load(const QByteArray &qml, QSize size)
{
    // The snippet goes inside an Item, so it may hold several siblings and needs no imports. The
    // caller gets that wrapper, not the snippet's own item. The new tree is built before the
    // assignment lets go of the old one, and if it cannot be built, find() gives null from then
    // on.
    root = makeQmlItem(engine,
        "import QtQuick\nimport QtQuick.Templates as T\nimport Tavoni.App\nItem {\n anchors.fill: parent\n" + qml
            + "\n}\n");
    if (!root)
        return nullptr;
    window.resize(size);
    root->setParentItem(window.contentItem());
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    drainEvents();
    return root.get();
}

namespace {

// Items a Repeater or a popup makes are not QObject children of what shows them, so the search follows the
// visual tree; a visible match wins over a hidden one.
QQuickItem *findVisual(QQuickItem *from, const QString &name)
{
    QQuickItem *hidden = nullptr;
    QList<QQuickItem *> pending { from };
    // Taking from the front and adding children at the back searches level by level, so the
    // visible match nearest the top wins. A hidden one is returned only after the whole tree has
    // been searched.
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == name) {
            if (item->isVisible())
                return item;
            if (!hidden)
                hidden = item;
        }
        pending.append(item->childItems());
    }
    return hidden;
}

} // namespace

QQuickItem *WidgetWindow::find(const char *name) const
{
    return root ? findVisual(root.get(), QString::fromLatin1(name)) : nullptr;
}

QQuickItem *WidgetWindow::findIn(QQuickItem *from, const char *name)
{
    return from ? findVisual(from, QString::fromLatin1(name)) : nullptr;
}

QList<QQuickItem *> WidgetWindow::findAllVisible(const char *name) const
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    // Depth first in child order, so items come in the order they are laid out.
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *from) {
        // Starts with the children, so the wrapper itself is never among the results.
        for (QQuickItem *child : from->childItems()) {
            if (child->objectName() == QLatin1String(name) && child->isVisible())
                found.append(child);
            walk(child);
        }
    };
    walk(root.get());
    return found;
}

QObject *WidgetWindow::findObject(const char *name) const
{
    // Follows QObject children instead of the visual tree, so it also reaches objects that are not
    // items.
    return root ? root->findChild<QObject *>(QString::fromLatin1(name)) : nullptr;
}

QQuickItem *WidgetWindow::findInWindow(const char *name) const
{
    // The content item also holds the overlay that popups show in.
    return findVisual(window.contentItem(), QString::fromLatin1(name));
}

QQuickItem *WidgetWindow::openedPopupItem(const char *name)
{
    // A popup's item is a QObject child of the popup, which says when its opening transition has finished.
    const auto popupOpened = [](const QQuickItem *item) {
        // Climbs the visual parents until an item belongs to an object that is not an item and has
        // an "opened" property. An item outside any popup has no such owner and counts as not
        // opened.
        for (; item; item = item->parentItem()) {
            QObject *owner = item->parent();
            if (owner && !qobject_cast<QQuickItem *>(owner) && owner->metaObject()->indexOfProperty("opened") >= 0)
                return owner->property("opened").toBool();
        }
        return false;
    };
    QQuickItem *item = nullptr;
    // Waiting for "opened" keeps a click from landing on an item that is still moving. If the time
    // runs out, the caller gets the last search's result, which may be null or still opening.
    spinUntil([&] {
        item = findInWindow(name);
        return item && item->isVisible() && popupOpened(item);
    });
    drainEvents();
    return item;
}

QPoint WidgetWindow::centreOf(const QQuickItem *item)
{
    if (!item) {
        ADD_FAILURE() << "no such item to click";
        // The point lies outside the window, so a click there hits nothing, and the test goes on
        // with its failure recorded.
        return QPoint(-1, -1);
    }
    // An item 100 by 40 placed at (10, 20), unscaled, gives (60, 40).
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void WidgetWindow::click(QPoint at)
{
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at);
    drainEvents();
}

void WidgetWindow::type(const char *text)
{
    // Sends one key click per char, so the text has to be plain ASCII.
    for (const char *c = text; *c; ++c)
        QTest::keyClick(&window, *c);
    drainEvents();
}

void WidgetWindow::press(Qt::Key key)
{
    QTest::keyClick(&window, key);
    drainEvents();
}

void WidgetWindow::saveScreenshot(const char *name)
{
    const QByteArray dir = qgetenv("TAVONI_SCREENSHOT_DIR");
    // Without the variable this does nothing, so tests can leave the call in.
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromUtf8(dir));
    window.grabWindow().save(QDir(QString::fromUtf8(dir)).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace tavoni::test
