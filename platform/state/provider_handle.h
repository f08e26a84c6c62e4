#pragma once

#include "platform/state/container.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavoni::state {

class Container;

/// The container `ProviderHandle::serve` gave `engine`, or null.
Container *containerServing(const QQmlEngine *engine);
/// The container serving the engine of `object`: its own QML engine, else the first parent that is or has one.
/// Null when there is none. QML singletons and QML-made controllers reach the run's services this way.
Container *containerServing(const QObject *object);

/// A QML view's listener of one provider: `ProviderHandle { id: auth; provider: "auth" }`, then bind to
/// `auth.notifier.state`. The notifier stays while the handle lives (the handle counts as a listener for
/// auto-dispose); after an invalidation `notifier` changes to the fresh instance.
class ProviderHandle : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The provider's declared name.
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY providerChanged)
    /// The family key; left unset for a plain provider.
    Q_PROPERTY(QVariant key READ key WRITE setKey NOTIFY keyChanged)
    /// The current notifier, or null while the provider or key is unknown.
    Q_PROPERTY(QObject *notifier READ notifier NOTIFY notifierChanged)

public:
    explicit ProviderHandle(QObject *parent = nullptr);

    /// Handles made by `engine` take their notifiers from `container`. The start-up calls it once per engine.
    static void serve(QQmlEngine &engine, Container &container);

    QString provider() const { return m_provider; }
    void setProvider(const QString &provider);
    QVariant key() const { return m_key; }
    void setKey(const QVariant &key);
    QObject *notifier() const { return m_subscription.instance(); }

    /// Disposes the current notifier; the handle moves to a fresh one (a view's retry).
    Q_INVOKABLE void invalidate();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void providerChanged();
    void keyChanged();
    void notifierChanged();

private:
    void subscribe();

    QString m_provider;
    QVariant m_key;
    Subscription m_subscription;
    bool m_complete = false;
};

/// The `create` of a QML singleton that lives in the provider container: the instance of `provider` in the
/// container serving `engine`, kept by the container. An engine no container serves (a view loaded on its own)
/// gets an instance of its own.
template<class N> N *qmlSingletonOf(QQmlEngine *engine, const Provider<N> &provider)
{
    if (Container *container = containerServing(engine)) {
        N *instance = container->read(provider);
        QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
        return instance;
    }
    return new N(nullptr);
}

} // namespace tavoni::state
