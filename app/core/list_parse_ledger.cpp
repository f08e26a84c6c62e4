/*
 * Stores drop counts by site and scope and signals when they change. Parse runs enter through
 * write and clear, while readers sum the counts per site or per label. An absent key reads as 0,
 * so zero counts are removed and not stored.
 */
#include "app/core/list_parse_ledger.h"
#include "platform/state/ref.h"

#include <algorithm>

namespace tavoni {

ListParseLedger::ListParseLedger(QObject *parent)
    : QObject(parent)
{
}

int ListParseLedger::droppedFor(ListParseSite site, const std::optional<QString> &scope) const
{
    int total = countOf({ site, scope });
    for (ListParseSite inner : innerSites(site))
        total += countOf({ inner, scope });
    return total;
}

QList<std::pair<QString, int>> ListParseLedger::droppedByLabel(
    const QSet<ListParseSite> &sites, const std::optional<QString> &scope) const
{
    QList<std::pair<QString, int>> byLabel;
    // Walks the full site list because a QSet has no fixed order. Sites with the same label merge
    // at the place of the first: quizSessionItems 1 and quizQuestions 2 give one entry of 3.
    for (ListParseSite site : allListParseSites()) {
        const int count = sites.contains(site) ? countOf({ site, scope }) : 0;
        if (count <= 0)
            continue;
        const QString label = siteLabel(site);
        auto entry = std::find_if(byLabel.begin(), byLabel.end(), [&](const auto &e) { return e.first == label; });
        if (entry == byLabel.end())
            byLabel.append({ label, count });
        else
            entry->second += count;
    }
    return byLabel;
}

void ListParseLedger::clearSite(ListParseSite site)
{
    // Counts kept under a scope stay, since the key must match as a whole.
    clear(QList<ListParseSite> { site } + innerSites(site), std::nullopt);
}

void ListParseLedger::reset()
{
    if (m_dropped.isEmpty())
        return;
    m_dropped.clear();
    Q_EMIT changed();
}

void ListParseLedger::write(const ListParseKey &key, int count, bool add)
{
    const int old = countOf(key);
    // With an old count of 2 and a new one of 1, an adding site ends at 3 and a replacing one at
    // 1.
    const int now = add ? old + count : count;
    if (now == old)
        return;
    if (now == 0)
        m_dropped.remove(key);
    else
        m_dropped.insert(key, now);
    Q_EMIT changed();
}

void ListParseLedger::clear(const QList<ListParseSite> &sites, const std::optional<QString> &scope)
{
    bool removed = false;
    for (ListParseSite site : sites)
        removed = m_dropped.remove({ site, scope }) || removed;
    if (removed)
        Q_EMIT changed();
}

const state::Provider<ListParseLedger> listParseLedgerProvider { QStringLiteral("listParseLedger"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new ListParseLedger(); } };

} // namespace tavoni
