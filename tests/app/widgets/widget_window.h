#pragma once

#include <gtest/gtest.h>

#include "platform/state/container.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace tavoni::test {

/// An offscreen window showing one piece of QML that imports the app module, for the kit's UI tests.
class WidgetWindow : public ::testing::Test
{
public:
    WidgetWindow();
    /// A window whose run serves what `overrides` hands in.
    explicit WidgetWindow(state::Overrides overrides);
    ~WidgetWindow() override;

    /// Makes `qml` (the body of an Item filling the window, with QtQuick.Templates as T) and shows it; returns the root
    /// item.
    QQuickItem *load(const QByteArray &qml, QSize size = QSize(640, 480));

    QQuickItem *find(const char *name) const;
    /// The item named `name` under `from` in the visual tree, a visible one first.
    static QQuickItem *findIn(QQuickItem *from, const char *name);
    /// Every visible item named `name` under the root, in layout order.
    QList<QQuickItem *> findAllVisible(const char *name) const;
    QObject *findObject(const char *name) const;
    /// The first item with `name` anywhere in the window, popups included.
    QQuickItem *findInWindow(const char *name) const;
    /// Waits until the popup holding the visible item `name` has finished opening (laid out and shown), and
    /// returns that item; null when none opened.
    QQuickItem *openedPopupItem(const char *name);

    /// The centre of `item` in window coordinates.
    static QPoint centreOf(const QQuickItem *item);
    void click(QPoint at);
    void click(const QQuickItem *item) { click(centreOf(item)); }
    void press(Qt::Key key);
    /// Types `text` (ASCII) into the focused item.
    void type(const char *text);
    /// Saves what the window shows as `name`.png under $TAVONI_SCREENSHOT_DIR, for a person to look at; does nothing
    /// when it is unset.
    void saveScreenshot(const char *name);

    /// The run's container, serving `engine` (the ledger, snack bars, gate and theme QML finds there). Declared
    /// before the engine, so the singletons the engine holds outlive it.
    state::Container container;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

} // namespace tavoni::test
