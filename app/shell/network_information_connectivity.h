#pragma once

#include "app/shell/connectivity_client.h"

#include <QNetworkInformation>

#include <memory>

namespace tavoni {

/// What a reachability and transport medium say as links. Unknown reachability is a link of unknown kind: a
/// platform that cannot tell must not make the app believe it is offline.
ConnectivityResults connectivityResultsOf(
    QNetworkInformation::Reachability reachability, QNetworkInformation::TransportMedium medium);

/// Connectivity from Qt's network information backend (NetworkManager or GLib on Linux).
class NetworkInformationConnectivity final : public ConnectivityClient
{
    Q_OBJECT

public:
    /// Loads the platform's default backend; null when this machine has none.
    static std::unique_ptr<NetworkInformationConnectivity> load();

    QCoro::Task<ConnectivityResults> checkConnectivity() override;
    bool isMetered() const override;

private:
    explicit NetworkInformationConnectivity(QNetworkInformation &info);
    ConnectivityResults now() const;

    QNetworkInformation &m_info;
};

} // namespace tavoni
