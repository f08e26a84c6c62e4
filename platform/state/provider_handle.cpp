#include "platform/state/provider_handle.h"

#include "platform/async/guard.h"
#include "platform/state/container.h"

#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlInfo>

namespace tavoni::state {

namespace {

QHash<const QQmlEngine *, QPointer<Container>> &served()
{
    static QHash<const QQmlEngine *, QPointer<Container>> table;
    return table;
}

} // namespace

ProviderHandle::ProviderHandle(QObject *parent)
    : QObject(parent)
{
}

void ProviderHandle::serve(QQmlEngine &engine, Container &container)
{
    const QQmlEngine *key = &engine;
    served().insert(key, &container);
    QObject::connect(&engine, &QObject::destroyed, &container,
        async::guarded(QStringLiteral("[state] "), [key] { served().remove(key); }));
}

Container *containerServing(const QQmlEngine *engine)
{
    return engine ? served().value(engine).data() : nullptr;
}

Container *containerServing(const QObject *object)
{
    // A QML-made object knows its engine; a C++ object finds it among its parents (the app's long-lived objects are
    // children of the engine).
    for (const QObject *at = object; at; at = at->parent()) {
        if (const QQmlEngine *engine = qmlEngine(at))
            return containerServing(engine);
        if (const auto *engine = qobject_cast<const QQmlEngine *>(at))
            return containerServing(engine);
    }
    return nullptr;
}

void ProviderHandle::setProvider(const QString &provider)
{
    if (provider == m_provider)
        return;
    m_provider = provider;
    Q_EMIT providerChanged();
    subscribe();
}

void ProviderHandle::setKey(const QVariant &key)
{
    if (key == m_key)
        return;
    m_key = key;
    Q_EMIT keyChanged();
    subscribe();
}

void ProviderHandle::invalidate()
{
    async::guard(QStringLiteral("[state] "), [this] { m_subscription.invalidate(); });
}

void ProviderHandle::componentComplete()
{
    m_complete = true;
    subscribe();
}

void ProviderHandle::subscribe()
{
    // Until the component is complete the provider and key may be half set.
    if (!m_complete)
        return;
    // QML sets the provider and key: a notifier that fails to build leaves the handle without one.
    async::guard(QStringLiteral("[state] "), [this] {
        m_subscription.reset();
        const ProviderBase *provider = ProviderBase::find(m_provider);
        Container *container = served().value(qmlEngine(this));
        QVariant key = m_key;
        if (!container)
            qmlWarning(this) << "no provider container serves this engine";
        else if (!provider)
            qmlWarning(this) << "no provider is named \"" << m_provider << "\"";
        else if (!provider->adoptKey(key))
            qmlWarning(this) << "the key " << m_key.toString() << " does not fit provider \"" << m_provider << "\"";
        else
            m_subscription = container->listenAny(*provider, key, [this] { Q_EMIT notifierChanged(); });
    });
    Q_EMIT notifierChanged();
}

} // namespace tavoni::state
