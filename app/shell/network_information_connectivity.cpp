/*
 * Turns Qt's reachability and transport medium into the app's list of link kinds, and announces a
 * fresh list when either property changes. `load` is the way in: it loads the backend first, then
 * builds the client on Qt's shared instance, which the client holds by reference and does not own.
 * The provider at the end wraps the result as a service, and the client inside it may be null.
 */
#include "app/shell/network_information_connectivity.h"
#include "platform/state/ref.h"

#include "platform/async/guard.h"
#include "platform/log/log.h"

namespace tavoni {

ConnectivityResults connectivityResultsOf(
    QNetworkInformation::Reachability reachability, QNetworkInformation::TransportMedium medium)
{
    using Reachability = QNetworkInformation::Reachability;
    using Medium = QNetworkInformation::TransportMedium;
    // Reachability is judged before the medium: a disconnected device whose medium still reads
    // WiFi yields none, not wifi.
    if (reachability == Reachability::Disconnected)
        return { ConnectivityResult::none };
    if (reachability == Reachability::Unknown)
        return { ConnectivityResult::other };
    // Local and Site reachability get here just as Online does, so a WiFi link that reaches only
    // the local network still counts as wifi.
    switch (medium) {
    case Medium::Ethernet:
        return { ConnectivityResult::ethernet };
    case Medium::WiFi:
        return { ConnectivityResult::wifi };
    case Medium::Cellular:
        return { ConnectivityResult::mobile };
    case Medium::Bluetooth:
        return { ConnectivityResult::bluetooth };
    case Medium::Unknown:
        break;
    }
    // A medium without a case of its own ends here too, so a connected device never yields none.
    return { ConnectivityResult::other };
}

std::unique_ptr<NetworkInformationConnectivity> NetworkInformationConnectivity::load()
{
    if (!QNetworkInformation::loadDefaultBackend() || !QNetworkInformation::instance())
        return nullptr;
    // The constructor is private, so `std::make_unique` could not call it.
    return std::unique_ptr<NetworkInformationConnectivity>(
        new NetworkInformationConnectivity(*QNetworkInformation::instance()));
}

NetworkInformationConnectivity::NetworkInformationConnectivity(QNetworkInformation &info)
    : m_info(info)
{
    // Both properties feed one answer; a medium change without a reachability change is still a change.
    const auto tell = async::guarded(QStringLiteral("[connectivity] "), [this] { Q_EMIT changed(now()); });
    // Passing `this` as the context ends both connections when the client is destroyed, which the
    // captured `this` relies on. A switch that alters both properties emits `changed` twice, each
    // time with the values read at that moment.
    connect(&m_info, &QNetworkInformation::reachabilityChanged, this, tell);
    connect(&m_info, &QNetworkInformation::transportMediumChanged, this, tell);
}

QCoro::Task<ConnectivityResults> NetworkInformationConnectivity::checkConnectivity()
{
    co_return now();
}

bool NetworkInformationConnectivity::isMetered() const
{
    return m_info.isMetered();
}

ConnectivityResults NetworkInformationConnectivity::now() const
{
    return connectivityResultsOf(m_info.reachability(), m_info.transportMedium());
}

const state::ServiceProvider<ConnectivityClient> connectivityClientProvider { QStringLiteral("connectivityClient"),
    state::Lifetime::KeepAlive, [](state::Ref &) {
        std::unique_ptr<ConnectivityClient> client = NetworkInformationConnectivity::load();
        // The service is made even without a backend, so its users must expect a null client.
        if (!client)
            log::write(QStringLiteral("[connectivity] 네트워크 상태 백엔드 없음: 온라인으로 간주"));
        return new state::Service<ConnectivityClient>(std::move(client));
    } };

} // namespace tavoni
