#pragma once

#include "app/services/session/sign_out_intent.h"
#include "platform/state/service.h"

#include <optional>

namespace tavoni {

/// The files other apps shared with this one, held until they are imported, and forgotten when the account they
/// arrived for ends for good. This platform receives no shares from the system, so nothing is ever held and the
/// clearing finds nothing to drop; the rule of which sign-outs clear stays the same as where shares arrive.
class ShareReceiveService
{
public:
    /// True for the sign-outs after which the account is gone or was left on purpose; the shares waiting for it
    /// are dropped then and kept after any other sign-out (an expired session, say), as the same person signs in
    /// again.
    static bool clearsSharesOn(std::optional<SignOutSource> source);

    /// Drops the shares waiting to be imported, with their copies, when `source` clears them.
    void clearAccountState(std::optional<SignOutSource> source);
};

/// The run's share receiver; the composition root installs it.
extern const state::ServiceProvider<ShareReceiveService> shareReceiveServiceProvider;

} // namespace tavoni
