#pragma once

#include "platform/state/subscription.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace tavoni::state {

class Container;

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
    Q_INVOKABLE void invalidate() { m_subscription.invalidate(); }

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

} // namespace tavoni::state
