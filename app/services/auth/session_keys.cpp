/*
 * Builds session key names from an endpoint's host: abc.example.com gives "tavoni-abc-auth-token",
 * and a URL without a host gives "tavoni--auth-token".
 */
#include "app/services/auth/session_keys.h"

namespace tavoni {

QString sessionStorageKey(const QUrl &authUrl)
{
    const QString projectReference = authUrl.host().section(QLatin1Char('.'), 0, 0);
    return QStringLiteral("tavoni-") + projectReference + QStringLiteral("-auth-token");
}

QString appSessionKey()
{
    return sessionStorageKey(QUrl(QStringLiteral(TAVONI_AUTH_URL)));
}

} // namespace tavoni
