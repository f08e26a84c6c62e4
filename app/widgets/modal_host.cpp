#include "app/widgets/modal_host.h"

#include "app/navigation/app_routes.h"
#include "app/navigation/root_navigator.h"
#include "platform/async/guard.h"
#include "platform/log/log.h"
#include "platform/router/router.h"
#include "platform/state/provider_handle.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace tavoni {

namespace {

const QString modalHostTag = QStringLiteral("[ModalHost] ");

// Hands a surface's one result to its future, and holds the cover over the router's top page while the surface
// is open. Owned by the surface, so a surface destroyed without finishing still completes the future (with none)
// instead of leaving its awaiter hanging, and still uncovers the page.
// The item that held the keyboard focus when the surface opened gets it back when the surface finishes, so a sheet
// opened from a drawer's row returns to that row; that happens before the awaiter goes on, which may open the next
// surface.
class ModalResult : public QObject
{
    Q_OBJECT

public:
    ModalResult(QObject *surface, router::DialogCover cover, QQuickItem *focusBefore)
        : QObject(surface)
        , m_cover(std::move(cover))
        , m_focusBefore(focusBefore)
    {
    }
    ~ModalResult() override { m_promise.setValue(QVariant()); }

    async::Future<QVariant> future() const { return m_promise.future(); }

public Q_SLOTS:
    void finish(const QVariant &value)
    {
        async::guard(modalHostTag, [&] {
            m_cover.release();
            if (m_focusBefore && m_focusBefore->window() && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
                m_focusBefore->forceActiveFocus(Qt::PopupFocusReason);
            // A QML `undefined` or `null` arrives as an invalid or null variant: both mean no value.
            m_promise.setValue(value.isNull() ? QVariant() : value);
            parent()->deleteLater();
        });
    }

private:
    router::DialogCover m_cover;
    QPointer<QQuickItem> m_focusBefore;
    async::Promise<QVariant> m_promise;
};

// The router whose pages a surface opened from `context` lies over: the one of the page `context` is part of, else
// the app's router while it is on screen.
router::Router *routerOf(QQuickItem *context)
{
    for (QQuickItem *item = context; item; item = item->parentItem()) {
        if (auto *page = item->property("route").value<router::RoutePage *>())
            return page->router();
    }
    if (state::Container *container = state::containerServing(context))
        return container->read(rootNavigatorProvider)->mountedRouter();
    return nullptr;
}

} // namespace

async::Future<QVariant> ModalHost::open(QQuickItem *context, const QString &file, const QVariantMap &properties,
    const std::function<void(QObject *surface)> &wire)
{
    return openAt(context, QStringLiteral("widgets/") + file, properties, wire);
}

async::Future<QVariant> ModalHost::openAt(QQuickItem *context, const QString &pathInApp, const QVariantMap &properties,
    const std::function<void(QObject *surface)> &wire)
{
    QQuickWindow *window = context ? context->window() : nullptr;
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!window || !engine)
        return async::Future<QVariant>::ready(QVariant());

    QQmlComponent component(engine, appViewUrl(pathInApp));
    QVariantMap initial = properties;
    initial.insert(QStringLiteral("parent"), QVariant::fromValue(window->contentItem()));
    // Qt 6.4 crashes when a component that failed to load is asked to create with initial properties.
    QObject *surface
        = component.isReady() ? component.createWithInitialProperties(initial, qmlContext(context)) : nullptr;
    if (!surface) {
        log::write(QStringLiteral("[widgets] 창을 열지 못했어요 (%1): %2").arg(pathInApp, component.errorString()));
        return async::Future<QVariant>::ready(QVariant());
    }
    surface->setParent(window->contentItem());
    router::Router *router = routerOf(context);
    auto *result = new ModalResult(
        surface, router ? router->coverWithDialog() : router::DialogCover(), window->activeFocusItem());
    QObject::connect(surface, SIGNAL(finished(QVariant)), result, SLOT(finish(QVariant)));
    if (wire)
        wire(surface);
    QMetaObject::invokeMethod(surface, "open");
    return result->future();
}

router::Router *ModalHost::routerUnder(QQuickItem *context)
{
    return routerOf(context);
}

} // namespace tavoni

#include "modal_host.moc"
