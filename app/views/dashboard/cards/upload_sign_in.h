#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

namespace tavoni {

/// The sign-in as the dashboard's local upload items use it. Served from the run's sign-in notifier; tests lend
/// their own.
class UploadSignIn
{
public:
    virtual ~UploadSignIn() = default;
    /// Someone is signed in, also while the consents are still asked for.
    virtual bool isSignedIn() const = 0;
    /// Refreshes the session before an upload; true when a session came back. A refresh the server refused signs
    /// the user out.
    virtual QCoro::Task<bool> refreshSessionForUpload() = 0;
};

extern const state::ServiceProvider<UploadSignIn> uploadSignInProvider;

} // namespace tavoni
