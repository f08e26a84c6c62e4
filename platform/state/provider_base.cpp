#include "platform/state/provider_base.h"

#include <QHash>

namespace tavoni::state {

namespace {

// Providers are namespace-scope objects built during static initialisation, so the table must exist before them.
QHash<QString, const ProviderBase *> &byName()
{
    static QHash<QString, const ProviderBase *> table;
    return table;
}

} // namespace

ProviderBase::ProviderBase(QString name, Lifetime lifetime, Factory factory)
    : m_name(std::move(name))
    , m_lifetime(lifetime)
    , m_factory(std::move(factory))
{
    // Two providers under one name would make a QML handle bind to whichever came first.
    if (byName().contains(m_name))
        qFatal("[state] two providers are named \"%s\"", qPrintable(m_name));
    byName().insert(m_name, this);
}

ProviderBase::~ProviderBase()
{
    byName().remove(m_name);
}

const ProviderBase *ProviderBase::find(const QString &name)
{
    return byName().value(name, nullptr);
}

} // namespace tavoni::state
