/*
 * Compares each emission with the sign-in state captured at registration, not with the previous
 * emission; a rebuilt instance has to register again.
 */
#include "app/providers/rebuild_on_sign_in.h"

#include "app/navigation/auth_state_source.h"
#include "app/providers/rebuild_on.h"

namespace tavoni {

void rebuildOnSignInChange(state::Ref ref, QObject *owner, AuthStateSource &auth)
{
    const AuthState at = auth.current();
    rebuildOn(std::move(ref), owner, &auth, &AuthStateSource::changed, [at](const AuthState &now) {
        return now.phase != at.phase || now.userId != at.userId || now.refreshEpoch != at.refreshEpoch;
    });
}

} // namespace tavoni
