#pragma once

#include "app/shell/connectivity_client.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tavoni {

/// The device's links: first the current ones, then every change (a report equal to the previous one is left
/// out). No value until the first answer; a platform that cannot answer never gives one.
class ConnectivityResultsNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY resultsChanged)

public:
    /// `client` may be null (no connectivity service on this machine).
    ConnectivityResultsNotifier(state::Ref ref, ConnectivityClient *client);

    const std::optional<ConnectivityResults> &results() const { return m_results; }
    bool hasValue() const { return m_results.has_value(); }

Q_SIGNALS:
    void resultsChanged();

private:
    static QCoro::Task<void> askCurrent(
        QPointer<ConnectivityResultsNotifier> self, QPointer<ConnectivityClient> client);
    void publish(const ConnectivityResults &results);

    state::Ref m_ref;
    std::optional<ConnectivityResults> m_results;
    bool m_changeSeen = false;
};

/// Whether the device is offline: true only when the latest report has no link, or only links of kind none.
/// Connectivity trouble and a platform that cannot tell count as online.
class IsOfflineNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)

public:
    IsOfflineNotifier(state::Ref ref, ConnectivityResultsNotifier *results);

    bool offline() const { return m_offline; }

Q_SIGNALS:
    void offlineChanged();

private:
    void update();

    state::Ref m_ref;
    QPointer<ConnectivityResultsNotifier> m_results;
    bool m_offline = false;
};

/// Kept for the whole run; the client is the installed or platform one.
extern const state::Provider<ConnectivityResultsNotifier> connectivityResultsProvider;
/// Kept for the whole run.
extern const state::Provider<IsOfflineNotifier> isOfflineProvider;

} // namespace tavoni
