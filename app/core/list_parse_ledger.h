#pragma once

#include "app/core/list_parse_key.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace tavoni {

namespace detail {
class ListParseRun;
}

/// The process-wide count of list items that could not be read, by list site and scope. Drop banners bind to it;
/// it only holds positive counts, and `changed` fires only when a count really changed.
class ListParseLedger : public QObject
{
    Q_OBJECT

public:
    static ListParseLedger &instance();

    /// Every positive count. A copy: later changes do not reach it.
    QHash<ListParseKey, int> dropped() const { return m_dropped; }

    /// The count of (site, scope) together with the counts of its inner sites under the same scope.
    int droppedFor(ListParseSite site, const std::optional<QString> &scope = std::nullopt) const;
    /// The counts of the given sites under `scope`, summed by label, in the sites' declaration order.
    QList<std::pair<QString, int>> droppedByLabel(
        const QSet<ListParseSite> &sites, const std::optional<QString> &scope) const;

    /// Forgets the unscoped counts of the site and of its inner sites (before a paged list is read from its start).
    void clearSite(ListParseSite site);
    /// Forgets every count (the diagnostics wipe at sign-out).
    void reset();

Q_SIGNALS:
    void changed();

private:
    friend class detail::ListParseRun;
    ListParseLedger() = default;

    void write(const ListParseKey &key, int count, bool add);
    void clear(const QList<ListParseSite> &sites, const std::optional<QString> &scope);
    int countOf(const ListParseKey &key) const { return m_dropped.value(key); }

    QHash<ListParseKey, int> m_dropped;
};

} // namespace tavoni
