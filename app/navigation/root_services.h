#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tavoni {

// What the root asks of its neighbours when the app's lifecycle moves and while the upload waker runs. The
// upload and sign-in subsystems implement these; tests hand fakes.

/// The upload job ledger, asked whether a wake is worth it.
class UploadWorkQuery
{
public:
    virtual ~UploadWorkQuery() = default;
    /// True when `userId` has a job waiting for remote clean-up or deletion, or an undeleted job in an active
    /// upload state.
    virtual QCoro::Task<bool> hasActiveUploadWork(QString userId) = 0;
};

/// The upload coordinator.
class UploadCoordinatorHooks
{
public:
    virtual ~UploadCoordinatorHooks() = default;
    /// Starts the upload runner for `userId`, or asks a running one to run again.
    virtual QCoro::Task<void> wake(QString userId) = 0;
    /// The app came to the foreground.
    virtual QCoro::Task<void> onAppForegrounded() = 0;
};

/// The upload diagnostics store.
class UploadDiagnosticRecorder
{
public:
    virtual ~UploadDiagnosticRecorder() = default;
    virtual QCoro::Task<void> record(QString eventName, QString sourceKind, QString result) = 0;
};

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
