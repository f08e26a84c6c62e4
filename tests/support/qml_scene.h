#pragma once

#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSize>
#include <QString>

#include <memory>

extern void qml_register_types_Tavoni_App();

namespace tavoni::test {

/// Makes the app's QML module known to `engine` and lets `container` serve it, as the start-up does for the
/// window's engine: QML singletons and provider handles made by `engine` come from `container`.
inline void serveAppQml(QQmlEngine &engine, state::Container &container)
{
    static const bool registered = [] {
        qml_register_types_Tavoni_App();
        return true;
    }();
    Q_UNUSED(registered);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    state::ProviderHandle::serve(engine, container);
}

/// Makes the QML document `qml` in `engine`; null, with the engine's errors as a test failure, when it does not load.
inline std::unique_ptr<QQuickItem> makeQmlItem(QQmlEngine &engine, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
    EXPECT_TRUE(item) << component.errorString().toStdString();
    return item;
}

/// One run's QML without a window: an engine served by a provider container of its own, and the piece of QML a
/// test makes in it. Two scenes are two runs that share nothing but the process.
class QmlScene
{
public:
    explicit QmlScene(state::Overrides overrides = {})
        : container(std::move(overrides))
    {
        serveAppQml(engine, container);
    }
    ~QmlScene() { root.reset(); }
    QmlScene(const QmlScene &) = delete;
    QmlScene &operator=(const QmlScene &) = delete;

    /// Makes `body` inside an Item of `size` that imports QtQuick and the app module, and keeps it as `root`.
    QQuickItem *load(const QByteArray &body, QSize size = QSize(480, 320))
    {
        root = makeQmlItem(engine,
            QByteArray("import QtQuick\nimport Tavoni.App\nItem { width: ") + QByteArray::number(size.width())
                + "; height: " + QByteArray::number(size.height()) + "\n" + body + "\n}\n");
        return root.get();
    }

    /// The object named `name` under `root`, or null.
    template<typename T = QQuickItem> T *find(const char *name) const
    {
        return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    /// The text of the object named `name`, "(missing)" when there is none.
    QString textOf(const char *name) const
    {
        QObject *item = find<QObject>(name);
        return item ? item->property("text").toString() : QStringLiteral("(missing)");
    }
    /// Presses a button as a tap would, without a window.
    static void click(QObject *button) { QMetaObject::invokeMethod(button, "clicked"); }

    /// Declared before the engine, so the singletons the engine holds outlive it.
    state::Container container;
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> root;
};

} // namespace tavoni::test
