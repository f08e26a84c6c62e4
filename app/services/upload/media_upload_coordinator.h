#pragma once

#include "app/services/upload/media_intake.h"
#include "app/services/upload/media_upload_coordinator_parts.h"
#include "app/services/upload/upload_quiesce.h"
#include "app/services/upload/upload_services.h"
#include "platform/async/cancel_token.h"
#include "platform/async/single_runner.h"
#include "platform/state/service.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tavoni {

/// The one upload runner of the app. Whoever learns that the signed-in user may have work wakes it; a wake during a
/// run only makes the run go through its cycle once more. Each cycle queues the remote clean-ups, asks whether the
/// server speaks the upload protocol, then claims the owner's oldest runnable job with a lease, sends it and writes
/// its outcome, until no job is left or the account changed. `quiesce` stops one account's upload work and proves
/// that it stopped. UI thread only.
class MediaUploadCoordinator final : public UploadCoordinatorHooks
{
public:
    explicit MediaUploadCoordinator(MediaUploadCoordinatorParts parts);
    ~MediaUploadCoordinator() override;
    MediaUploadCoordinator(const MediaUploadCoordinator &) = delete;
    MediaUploadCoordinator &operator=(const MediaUploadCoordinator &) = delete;

    /// Asks for a run for the owner; completes when the run that serves this wake ends (at once for an empty or
    /// inactive owner) and fails with that run's failure.
    QCoro::Task<void> wake(QString ownerUserId) override;
    /// Nothing to do here: no transfer runs in the background on this platform.
    QCoro::Task<void> onAppForegrounded() override;
    /// A pass of the attempt recovery for the owner.
    QCoro::Task<void> reconcileServerAttempts(QString ownerUserId) override;
    /// The user's discard of a failed upload.
    QCoro::Task<UploadDiscardOutcome> discardFailedUpload(QString mediaJobId);
    /// Stops the owner's upload work and completes once that is proven; without an owner, the active owner and every
    /// owner whose earlier stop failed. Fails when the stop cannot be proven.
    QCoro::Task<void> quiesce(std::optional<QString> ownerUserId = std::nullopt) override;

private:
    QCoro::Task<void> run();
    QCoro::Task<void> cycle(UploadAccountScopeToken token);
    std::vector<async::Future<void>> stopOwner(const QString &ownerUserId);

    MediaUploadCoordinatorParts m_parts;
    /// The cancel token of each job being sent, by media job id.
    std::map<QString, async::CancelToken> m_activeCancelTokens;
    /// The owner of the latest wake: the next cycle works for it.
    std::optional<QString> m_wantedOwner;
    async::SingleRunner m_runner;
    std::optional<async::Future<void>> m_currentRun;
    UploadQuiesce m_quiesce;
};

/// The run's upload coordinator itself, for the sign-out flow and the upload subsystem's own callers; the root's
/// wake hooks reach it through `uploadCoordinatorProvider`.
extern const state::ServiceProvider<MediaUploadCoordinator> mediaUploadCoordinatorProvider;

} // namespace tavoni
