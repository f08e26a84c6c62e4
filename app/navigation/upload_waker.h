#pragma once

#include "app/core/jittered_ticker.h"
#include "app/navigation/auth_state_source.h"
#include "app/services/upload/upload_services.h"

#include <memory>

namespace tavoni {

/// Keeps the upload coordinator going while the app runs: every 30 seconds plus a fresh 0 to 50 %, it wakes the
/// coordinator for the signed-in user when that user has upload work. A failed wake is left to the next tick.
/// The services must outlive every wake it started.
class UploadWaker
{
public:
    UploadWaker(AuthStateSource &auth, UploadWorkQuery &jobs, UploadCoordinatorHooks &coordinator);
    ~UploadWaker();
    UploadWaker(const UploadWaker &) = delete;
    UploadWaker &operator=(const UploadWaker &) = delete;

    /// Starts afresh: the first wake comes one jittered period from now.
    void arm();
    void cancel();
    bool isArmed() const { return m_ticker != nullptr; }

    /// Wakes the coordinator now if the signed-in (or consent-owing) user has upload work; does not wait.
    void wakeIfNeeded();

private:
    AuthStateSource &m_auth;
    UploadWorkQuery &m_jobs;
    UploadCoordinatorHooks &m_coordinator;
    std::unique_ptr<JitteredTicker> m_ticker;
};

} // namespace tavoni
