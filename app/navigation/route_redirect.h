#pragma once

#include "app/models/auth_state.h"
#include "platform/router/location.h"

#include <QString>

#include <optional>

namespace tavoni {

/// Where the sign-in phase sends someone who asks for `uri` (whose path is `matchedLocation`): none to stay.
/// Boot while the session is being settled, login while nobody is signed in, consent while it is owed, and the
/// destination the user first wanted once signed in; that destination rides along in a "redirect" query
/// parameter and is only ever taken when it is a path inside the app.
std::optional<QString> decideRouteRedirect(
    const QString &matchedLocation, AuthPhase phase, const router::Location &uri);

} // namespace tavoni
