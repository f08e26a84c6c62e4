/*
 * Builds the installer page's address from a web host and a path fixed at compile time.
 */
#include "app/shell/download_page.h"

namespace tavoni {

QUrl downloadPageUrl(const QString &webHost)
{
#ifdef Q_OS_WIN
    const QString path = QStringLiteral("/download/windows");
#else
    const QString path = QStringLiteral("/download/linux");
#endif
    QString host = webHost.trimmed();
    // Removes every trailing slash, since the path brings its own.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return QUrl(host + path, QUrl::StrictMode);
}

QUrl downloadPageUrl()
{
    return downloadPageUrl(QStringLiteral(TAVONI_WEB_HOST_URL));
}

} // namespace tavoni
