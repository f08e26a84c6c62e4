/*
 * Looks up outside services for the whole process, preferring what was installed in
 * `ShellServices` and falling back to the platform's own. The struct is read on each lookup, so a
 * service installed later takes over from the next call.
 */
#include "app/shell/shell_services.h"

#include "app/shell/network_information_connectivity.h"
#include "app/shell/url_launcher.h"
#include "platform/log/log.h"

namespace tavoni {

ShellServices &shellServices()
{
    static ShellServices services;
    return services;
}

UrlLauncher &urlLauncher()
{
    static SystemUrlLauncher system;
    UrlLauncher *installed = shellServices().urlLauncher;
    return installed ? *installed : system;
}

ConnectivityClient *connectivityClient()
{
    // Returning here skips the static below, so no backend is loaded through this function while a
    // client is installed.
    if (ConnectivityClient *installed = shellServices().connectivity)
        return installed;
    // Tried once: a machine without a backend does not grow one during the run.
    static const std::unique_ptr<NetworkInformationConnectivity> platform = [] {
        auto client = NetworkInformationConnectivity::load();
        if (!client)
            log::write(QStringLiteral("[connectivity] 네트워크 상태 백엔드 없음: 온라인으로 간주"));
        return client;
    }();
    return platform.get();
}

} // namespace tavoni
