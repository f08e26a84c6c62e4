#pragma once

#include <QString>
#include <QUrl>

namespace tavoni {

// The names under which the sign-in is kept on this device. They live here only, so a later rename touches one place.

/// The credential store key of the session: "tavoni-" + the project reference (the first dot-separated label of
/// the authentication endpoint's host) + "-auth-token".
QString sessionStorageKey(const QUrl &authUrl);

/// The session key of this build's authentication endpoint.
QString appSessionKey();

/// The credential store key of the PKCE code verifier of a browser sign-in; fixed whatever key the client asks for.
inline const QString verifierStorageKey = QStringLiteral("tavoni.auth.code-verifier");

/// Appended to the session key to name the preference that marks an unfinished removal of the session.
inline const QString removalPendingSuffix = QStringLiteral("-removal-pending");

} // namespace tavoni
