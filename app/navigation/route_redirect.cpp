/*
 * Maps the sign-in phase and the requested address to a redirect, or to nothing when the request
 * may stay. The page first asked for travels from hop to hop in one query parameter, and each read
 * of it passes `safeInternalPath`. A page that a phase redirects to has to return nothing in that
 * phase, or the redirect would repeat.
 */
#include "app/navigation/route_redirect.h"

namespace tavoni {

namespace {

const QString boot = QStringLiteral("/boot");
const QString login = QStringLiteral("/login");
const QString consent = QStringLiteral("/consent");
const QString dashboard = QStringLiteral("/dashboard");
const QString callback = QStringLiteral("/auth/callback");
const QString redirectKey = QStringLiteral("redirect");

// A carried destination that could leave the app ("//host", "/\host" read as a host by browsers) or is not a path
// is never followed.
std::optional<QString> safeInternalPath(const std::optional<QString> &path)
{
    if (!path || !path->startsWith(QLatin1Char('/')) || path->startsWith(QStringLiteral("//"))
        || path->startsWith(QStringLiteral("/\\")))
        return std::nullopt;
    return path;
}

QString withRedirect(const QString &path, const QString &destination)
{
    return router::Location::withQuery(path, { { redirectKey, destination } }).toString();
}

// Unwraps what boot carried, so login receives the page wanted and not the boot page:
// /boot?redirect=/a gives /a. Without a usable value, /boot itself is carried, and once signed in
// it resolves to the dashboard.
QString originalDestinationFrom(const QString &matched, const router::Location &uri)
{
    if (matched == boot) {
        if (std::optional<QString> carried = safeInternalPath(uri.queryValue(redirectKey)))
            return *carried;
    }
    return uri.toString();
}

std::optional<QString> carriedDestination(const QString &matched, const router::Location &uri)
{
    if (matched == boot || matched == login || matched == callback)
        return safeInternalPath(uri.queryValue(redirectKey));
    // A bare dashboard needs no carrying because it is the fallback of
    // `resolvePostLoginDestination`; with a query it is carried, so that the query survives.
    if (matched == dashboard && !uri.hasQuery())
        return std::nullopt;
    return uri.toString();
}

QString resolvePostLoginDestination(const router::Location &uri)
{
    return safeInternalPath(uri.queryValue(redirectKey)).value_or(dashboard);
}

} // namespace

std::optional<QString> decideRouteRedirect(const QString &matchedLocation, AuthPhase phase, const router::Location &uri)
{
    const bool isLogin = matchedLocation == login;
    const bool isConsent = matchedLocation == consent;
    const bool isBoot = matchedLocation == boot;
    const bool isCallback = matchedLocation == callback;
    const bool isLegal = matchedLocation.startsWith(QStringLiteral("/legal"));

    switch (phase) {
    case AuthPhase::booting:
    case AuthPhase::restoringSession:
        if (isBoot || isCallback)
            return std::nullopt;
        return withRedirect(boot, uri.toString());
    case AuthPhase::unauthenticated:
    case AuthPhase::authenticating:
    case AuthPhase::accountGone:
        if (isLogin)
            return std::nullopt;
        if (isCallback) {
            // The callback may stay only while a sign-in is running. In the other two phases it
            // ends at login with an error marker and no carried destination.
            if (phase == AuthPhase::authenticating)
                return std::nullopt;
            return router::Location::withQuery(login, { { QStringLiteral("login_error"), QStringLiteral("oauth") } })
                .toString();
        }
        return withRedirect(login, originalDestinationFrom(matchedLocation, uri));
    case AuthPhase::authenticated:
        // These pages are left once signed in: /login?redirect=/a goes to /a, while a missing
        // value or //host goes to /dashboard.
        if (isLogin || isConsent || isBoot || isCallback)
            return resolvePostLoginDestination(uri);
        return std::nullopt;
    case AuthPhase::needsConsent: {
        // Legal pages stay open so they can be read before consenting.
        if (isConsent || isLegal)
            return std::nullopt;
        const std::optional<QString> carried = carriedDestination(matchedLocation, uri);
        if (!carried)
            return consent;
        return withRedirect(consent, *carried);
    }
    case AuthPhase::signingOut:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tavoni
