#include "platform/embedding/app_context.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

extern void qml_register_types_Tavoni_App();

namespace {

int startApp(const TavoniAppContext &context)
{
    qml_register_types_Tavoni_App();
    context.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));

    QQmlComponent component(context.engine, QUrl(QStringLiteral("qrc:/qt/qml/Tavoni/App/views/Main.qml")));
    QObject *created = component.create();
    auto *root = qobject_cast<QQuickItem *>(created);
    if (!root) {
        qWarning("[main] root item failed: %s", qPrintable(component.errorString()));
        delete created;
        return 1;
    }
    root->setParentItem(context.window->contentItem());
    root->setParent(context.window->contentItem());
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int tavoni_app_main(const TavoniAppContext *context)
{
    if (!context || !context->engine || !context->window)
        return 2;
    return startApp(*context);
}
