#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace tavoni::state {

class Ref;

/// How long an instance stays once nobody listens to it.
enum class Lifetime {
    KeepAlive, ///< until it is invalidated or the container goes
    AutoDispose, ///< until a turn of the event loop passes with no listener
};

/// What every provider shares whatever its notifier and key types; the container and the QML handle work
/// through it. Providers are declared once, at namespace scope, and outlive every container.
class ProviderBase
{
public:
    /// Makes the instance for one key; the container owns what it returns.
    using Factory = std::function<QObject *(Ref &ref, const QVariant &key)>;

    ProviderBase(QString name, Lifetime lifetime, Factory factory);
    virtual ~ProviderBase();
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    const QString &name() const { return m_name; }
    Lifetime lifetime() const { return m_lifetime; }
    const Factory &factory() const { return m_factory; }

    /// Turns a key that came from QML into this provider's key type in place; false when it cannot be one.
    virtual bool adoptKey(QVariant &key) const = 0;

    /// The provider declared under `name`, or nullptr. Names are unique: QML finds providers by them.
    static const ProviderBase *find(const QString &name);

private:
    QString m_name;
    Lifetime m_lifetime;
    Factory m_factory;
};

} // namespace tavoni::state
