#include "app/widgets/modal_host.h"

#include "app/navigation/app_routes.h"
#include "platform/log/log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace tavoni {

namespace {

// Hands a surface's one result to its future. Owned by the surface, so a surface destroyed without finishing
// still completes the future (with none) instead of leaving its awaiter hanging.
class ModalResult : public QObject
{
    Q_OBJECT

public:
    explicit ModalResult(QObject *surface)
        : QObject(surface)
    {
    }
    ~ModalResult() override { m_promise.setValue(QVariant()); }

    async::Future<QVariant> future() const { return m_promise.future(); }

public Q_SLOTS:
    void finish(const QVariant &value)
    {
        // A QML `undefined` or `null` arrives as an invalid or null variant: both mean no value.
        m_promise.setValue(value.isNull() ? QVariant() : value);
        parent()->deleteLater();
    }

private:
    async::Promise<QVariant> m_promise;
};

} // namespace

async::Future<QVariant> ModalHost::open(QQuickItem *context, const QString &file, const QVariantMap &properties,
    const std::function<void(QObject *surface)> &wire)
{
    QQuickWindow *window = context ? context->window() : nullptr;
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!window || !engine)
        return async::Future<QVariant>::ready(QVariant());

    QQmlComponent component(engine, appViewUrl(QStringLiteral("widgets/") + file));
    QVariantMap initial = properties;
    initial.insert(QStringLiteral("parent"), QVariant::fromValue(window->contentItem()));
    QObject *surface = component.createWithInitialProperties(initial, qmlContext(context));
    if (!surface) {
        log::write(QStringLiteral("[widgets] 창을 열지 못했어요 (%1): %2").arg(file, component.errorString()));
        return async::Future<QVariant>::ready(QVariant());
    }
    surface->setParent(window->contentItem());
    auto *result = new ModalResult(surface);
    QObject::connect(surface, SIGNAL(finished(QVariant)), result, SLOT(finish(QVariant)));
    if (wire)
        wire(surface);
    QMetaObject::invokeMethod(surface, "open");
    return result->future();
}

} // namespace tavoni

#include "modal_host.moc"
