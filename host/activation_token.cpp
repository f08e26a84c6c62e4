#include "host/activation_token.h"

#include <QGuiApplication>
#include <QWindow>

namespace tavoni::host {

namespace {

constexpr const char *kWaylandToken = "XDG_ACTIVATION_TOKEN";

} // namespace

QString activationTokenOfThisStart()
{
    const QString wayland = qEnvironmentVariable(kWaylandToken);
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}

void activateWithToken(QWindow &window, const QString &token)
{
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (token.isEmpty() || !wayland) {
        window.requestActivate();
        return;
    }
    // Qt's Wayland shell reads the variable when it asks for activation and clears it once spent; a token it did
    // not spend is taken back, so no later request or child process inherits a stale one.
    qputenv(kWaylandToken, token.toUtf8());
    window.requestActivate();
    if (qEnvironmentVariable(kWaylandToken) == token)
        qunsetenv(kWaylandToken);
}

} // namespace tavoni::host
