#include "app/services/upload/upload_discard_flow.h"

#include "app/data/local_database.h"
#include "app/services/installed_service.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/media_upload_job_writes.h"

#include <QScopeGuard>

namespace tavoni {

UploadDiscardFlow::UploadDiscardFlow(MediaUploadJobRecoveryTransitions &holds, DiscardFailedUpload discardFailedUpload)
    : m_holds(holds)
    , m_discardFailedUpload(std::move(discardFailedUpload))
{
}

QCoro::Task<UploadDiscardOutcome> UploadDiscardFlow::discardFailedUploadAfterConfirm(
    Confirm confirm, QString mediaJobId)
{
    // A second dialog for the same job would let two answers race over one job.
    if (m_openConfirmations.contains(mediaJobId))
        co_return UploadDiscardOutcome::Declined;
    m_openConfirmations.insert(mediaJobId);
    const auto closed = qScopeGuard([this, mediaJobId] { m_openConfirmations.remove(mediaJobId); });

    db::Database *database = LocalDatabase::tryInstance();
    const std::optional<MediaUploadJobEntity> job
        = database ? ledger::readJob(database->collection<MediaUploadJobEntity>(), mediaJobId) : std::nullopt;
    if (!job || !isUserDiscardableFailure(*job))
        co_return UploadDiscardOutcome::NotDiscardable;
    // Without the hold the coordinator could retry the job while the user is still reading the question.
    std::optional<UserDecisionHold> hold;
    if (ledger::isInState(*job, MediaJobUploadState::TransientFailed)) {
        hold = m_holds.holdForUserDecision(mediaJobId);
        if (!hold)
            co_return UploadDiscardOutcome::NotDiscardable;
    }
    const auto release = [&] {
        if (hold)
            m_holds.releaseUserDecisionHoldFor(*hold);
    };

    UploadDiscardOutcome outcome = UploadDiscardOutcome::Declined;
    try {
        QCoro::Task<bool> asked = confirm(*job);
        const bool agreed = co_await std::move(asked);
        if (agreed) {
            QCoro::Task<UploadDiscardOutcome> discarding = m_discardFailedUpload(mediaJobId);
            outcome = co_await std::move(discarding);
        }
    } catch (...) {
        release();
        throw;
    }
    // Once the job has left its failed state the release changes nothing.
    release();
    co_return outcome;
}

const state::ServiceProvider<UploadDiscardFlow> uploadDiscardFlowProvider { QStringLiteral("uploadDiscardFlow"),
    state::Lifetime::KeepAlive, requireInstalled<UploadDiscardFlow>("the upload discard flow") };

} // namespace tavoni
