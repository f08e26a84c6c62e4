/*
 * Keeps a message about dropped list items in step with a ledger's counts. The ledger comes from
 * the constructor or, for an object made by QML, from the container found on completion. Changes
 * of the ledger, the sites or the scope all lead to update, which recomputes the message from
 * scratch.
 */
#include "app/widgets/list_drop_banner_state.h"

#include "app/core/list_parse_ledger.h"
#include "platform/async/guard.h"
#include "platform/state/provider_handle.h"

#include <QSet>

#include <optional>

namespace tavoni {

namespace {

const QString listDropBannerStateTag = QStringLiteral("[ListDropBanner] ");

} // namespace

QString listDropBannerMessage(const QList<std::pair<QString, int>> &droppedByLabel)
{
    if (droppedByLabel.isEmpty())
        return QString();
    QStringList entries;
    for (const auto &[label, count] : droppedByLabel)
        entries.append(QStringLiteral("%1 %2개").arg(label).arg(count));
    return entries.join(QStringLiteral("·")) + QStringLiteral("를 불러오지 못했어요");
}

ListDropBannerState::ListDropBannerState(QObject *parent)
    : QObject(parent)
{
}

ListDropBannerState::ListDropBannerState(ListParseLedger &ledger, QObject *parent)
    : QObject(parent)
{
    follow(&ledger);
}

void ListDropBannerState::componentComplete()
{
    async::guard(listDropBannerStateTag, [this] {
        // A ledger given to the constructor stays in place, and connecting again would run each
        // update twice.
        if (m_ledger)
            return;
        // Without a container there is no ledger to follow, and the message stays empty.
        if (state::Container *container = state::containerServing(this))
            follow(container->read(listParseLedgerProvider));
    });
}

void ListDropBannerState::follow(ListParseLedger *ledger)
{
    m_ledger = ledger;
    connect(ledger, &ListParseLedger::changed, this,
        async::guarded(listDropBannerStateTag, this, &ListDropBannerState::update));
    // The ledger may already hold counts from before the connection, for which no signal will
    // come.
    update();
}

void ListDropBannerState::setSites(const QStringList &sites)
{
    async::guard(listDropBannerStateTag, [&] {
        if (sites == m_sites)
            return;
        m_sites = sites;
        // Sent before the message is recomputed, so a handler of this signal still reads the
        // previous message.
        Q_EMIT sitesChanged();
        update();
    });
}

void ListDropBannerState::setScope(const QVariant &scope)
{
    async::guard(listDropBannerStateTag, [&] {
        if (scope == m_scope)
            return;
        m_scope = scope;
        Q_EMIT scopeChanged();
        update();
    });
}

void ListDropBannerState::update()
{
    QSet<ListParseSite> sites;
    // Walks the known sites rather than the given names, so unknown names fall away and a repeated
    // name counts once.
    for (ListParseSite site : allListParseSites()) {
        if (m_sites.contains(siteName(site)))
            sites.insert(site);
    }
    // An undefined, null or empty scope all become no scope, while other values are matched by
    // their text, so the number 7 becomes "7".
    const QString scopeText = m_scope.isValid() && !m_scope.isNull() ? m_scope.toString() : QString();
    const std::optional<QString> scope = scopeText.isEmpty() ? std::nullopt : std::optional<QString>(scopeText);
    // The ledger pointer becomes null if the ledger is destroyed; the next update then empties the
    // message.
    const QString message = m_ledger ? listDropBannerMessage(m_ledger->droppedByLabel(sites, scope)) : QString();
    // A ledger change that does not alter this banner's text emits nothing.
    if (message == m_message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

} // namespace tavoni
