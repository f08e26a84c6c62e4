/*
 * Reduces the platform's link reports to one offline flag. Change reports and the answer to a
 * single initial question both go through `publish`, which stores the links and signals;
 * `IsOfflineNotifier` then recomputes its flag and signals only when it flips.
 */
#include "app/shell/connectivity_providers.h"

#include "platform/async/guard.h"
#include "platform/async/spawn.h"

namespace tavoni {

ConnectivityResultsNotifier::ConnectivityResultsNotifier(state::Ref ref, ConnectivityClient *client)
    : m_ref(std::move(ref))
{
    // Without a client the results stay empty for good, and the offline flag stays false.
    if (!client)
        return;
    // Listening first, so a change during the first question is not lost; it is also newer than that answer.
    connect(client, &ConnectivityClient::changed, this,
        async::guarded(QStringLiteral("[connectivity] "), [this](const ConnectivityResults &results) {
            // Set even if the report turns out to equal the stored one, because any report
            // outdates the pending answer.
            m_changeSeen = true;
            publish(results);
        }));
    async::spawn(askCurrent(this, client), QStringLiteral("[connectivity] "));
}

QCoro::Task<void> ConnectivityResultsNotifier::askCurrent(
    QPointer<ConnectivityResultsNotifier> self, QPointer<ConnectivityClient> client)
{
    ConnectivityResults results;
    try {
        results = co_await client->checkConnectivity();
    } catch (...) {
        co_return; // no answer: the app stays online, as before any answer
    }
    // If the links drop to none while the question is pending, a late answer naming the old link
    // is discarded here.
    if (self && self->m_ref.alive() && !self->m_changeSeen)
        self->publish(results);
}

void ConnectivityResultsNotifier::publish(const ConnectivityResults &results)
{
    // An empty optional equals no report, so the first one is published even when its list is
    // empty.
    if (m_results == results)
        return;
    m_results = results;
    Q_EMIT resultsChanged();
}

IsOfflineNotifier::IsOfflineNotifier(state::Ref ref, ConnectivityResultsNotifier *results)
    : m_ref(std::move(ref))
    , m_results(results)
{
    connect(results, &ConnectivityResultsNotifier::resultsChanged, this,
        async::guarded(QStringLiteral("[connectivity] "), this, &IsOfflineNotifier::update));
    // Picks up results published before the connection above was made.
    update();
}

void IsOfflineNotifier::update()
{
    // Without a report the flag stays false, so the app starts as online.
    bool offline = false;
    if (m_results && m_results->results())
        offline = everyLinkIsNone(*m_results->results());
    if (offline == m_offline)
        return;
    m_offline = offline;
    Q_EMIT offlineChanged();
}

const state::Provider<ConnectivityResultsNotifier> connectivityResultsProvider { QStringLiteral("connectivityResults"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new ConnectivityResultsNotifier(ref, ref.watch(connectivityClientProvider)->get());
    } };

const state::Provider<IsOfflineNotifier> isOfflineProvider { QStringLiteral("isOffline"), state::Lifetime::KeepAlive,
    [](state::Ref &ref) { return new IsOfflineNotifier(ref, ref.watch(connectivityResultsProvider)); } };

} // namespace tavoni
