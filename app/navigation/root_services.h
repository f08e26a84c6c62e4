#pragma once

namespace tavoni {

// What the root asks of the sign-in state when the app's lifecycle moves; the upload hooks it also uses live
// beside the upload subsystem. Tests hand fakes.

/// The sign-in checks a return to the foreground runs.
class ResumeSignInChecks
{
public:
    virtual ~ResumeSignInChecks() = default;
    /// Ends a browser sign-in still pending past its time limit.
    virtual void checkAuthenticatingWatchdogOnResume() = 0;
    /// Asks the server again for required re-consents unless they are confirmed for this user.
    virtual void recheckConsentIfUnconfirmed() = 0;
};

} // namespace tavoni
