#pragma once

#include "app/core/list_parse_key.h"
#include "platform/state/provider.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tavoni {

struct ListParseDrop;

namespace detail {
class ListParseRun;
}

/// The count of list items that could not be read, by list site and scope, for one run (one per provider
/// container). Drop banners bind to it; it only holds positive counts, and `changed` fires only when a count really
/// changed. It also carries what the reads of one run share: the receiver of drop reports and the scope of the outer
/// list being read.
class ListParseLedger : public QObject
{
    Q_OBJECT

public:
    explicit ListParseLedger(QObject *parent = nullptr);

    /// Replaces the receiver of every drop report; an empty function receives nothing. A sink that throws is logged
    /// and ignored: reporting a drop never breaks the read.
    void setDropSink(std::function<void(const ListParseDrop &)> sink) { m_dropSink = std::move(sink); }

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

    void write(const ListParseKey &key, int count, bool add);
    void clear(const QList<ListParseSite> &sites, const std::optional<QString> &scope);
    int countOf(const ListParseKey &key) const { return m_dropped.value(key); }

    QHash<ListParseKey, int> m_dropped;
    std::function<void(const ListParseDrop &)> m_dropSink;
    // The scope of the outer list whose items are being read; inner lists read without a scope use it.
    std::optional<QString> m_outerScope;
};

/// The run's ledger.
extern const state::Provider<ListParseLedger> listParseLedgerProvider;

} // namespace tavoni
