#include "app/services/app_runtime.h"
#include "platform/embedding/app_context.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringDecoder>

extern void qml_register_types_Tavoni_App();

namespace tavoni {

namespace {

// The command line after the program name. An argument that is not valid UTF-8 becomes "" in its place, so the
// positions of the others hold.
QStringList argumentsOf(const TavoniAppContext &context)
{
    QStringList arguments;
    for (int i = 1; i < context.argc && context.argv; ++i) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString argument = decoder.decode(QByteArrayView(context.argv[i] ? context.argv[i] : ""));
        arguments.append(decoder.hasError() ? QString() : std::move(argument));
    }
    return arguments;
}

int startApp(const TavoniAppContext &context)
{
    // Owned by the engine, which the host keeps for the whole process.
    new AppRuntime(argumentsOf(context), context.messenger, context.engine);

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
    // The host shows its window as soon as this item is in it.
    root->setParentItem(context.window->contentItem());
    root->setParent(context.window->contentItem());
    return 0;
}

} // namespace

} // namespace tavoni

extern "C" __attribute__((visibility("default"))) int tavoni_app_main(const TavoniAppContext *context)
{
    if (!context || !context->engine || !context->window)
        return 2;
    return tavoni::startApp(*context);
}
