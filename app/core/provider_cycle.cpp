/*
 * Counts builds and stamps each token with the count and the captured account, so a late result is
 * recognised by comparing both with the present.
 */
#include "app/core/provider_cycle.h"

namespace tavoni {

void ProviderCycle::open()
{
    ++m_cycle;
    m_open = true;
    m_table->slots.clear();
}

void ProviderCycle::close()
{
    m_open = false;
}

CycleToken ProviderCycle::token() const
{
    return { m_cycle, accountBoundary().captureAccount() };
}

bool ProviderCycle::isStale(const CycleToken &token) const
{
    if (!m_open || token.cycle != m_cycle)
        return true;
    return !accountBoundary().isCurrentAccount(token.account);
}

void ProviderCycle::removeIfSame(const std::weak_ptr<Table> &table, const QString &key, const void *identity)
{
    const auto t = table.lock();
    if (!t)
        return;
    const auto it = t->slots.find(key);
    // Newer work under the same key has another identity and keeps its entry.
    if (it != t->slots.end() && it->second.identity == identity)
        t->slots.erase(it);
}

} // namespace tavoni
