/*
 * Opens web links with the system's handler once `isExternallyOpenable` has passed them, and
 * provides that launcher to the run.
 */
#include "app/shell/url_launcher.h"
#include "platform/state/ref.h"

#include <QDesktopServices>

namespace tavoni {

bool isExternallyOpenable(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool SystemUrlLauncher::openExternal(const QUrl &url)
{
    if (!isExternallyOpenable(url))
        return false;
    return QDesktopServices::openUrl(url);
}

const state::ServiceProvider<UrlLauncher> urlLauncherProvider { QStringLiteral("urlLauncher"),
    state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<UrlLauncher>(std::make_unique<SystemUrlLauncher>()); } };

} // namespace tavoni
