/*
 * Decides from a server state or a job's stored fields how a lecture's card is owned and shown.
 */
#include "app/services/upload/upload_card_rules.h"

namespace tavoni {

const QSet<MediaJobServerState> &cardOwnershipUnconditionalServerStatuses()
{
    // Built on the first call and shared by reference afterwards, so callers must not expect a
    // copy.
    static const QSet<MediaJobServerState> statuses { MediaJobServerState::Queued, MediaJobServerState::Assigned,
        MediaJobServerState::Processing, MediaJobServerState::Completed, MediaJobServerState::Archived };
    return statuses;
}

bool isCompletingPresentation(const MediaUploadJobEntity &job)
{
    // Presentation fields of an older attempt describe work that no longer runs.
    if (job.presentationAttemptId != job.processingAttemptId || job.completionStarted != true)
        return false;
    switch (readUploadState(job.uploadState.value())) {
    case MediaJobUploadState::Preparing:
    case MediaJobUploadState::Initializing:
    case MediaJobUploadState::Uploading:
    case MediaJobUploadState::Finalizing:
    // A transient failure still counts as completing, while any state not listed here ends that
    // look even with completionStarted set.
    case MediaJobUploadState::TransientFailed:
        return true;
    default:
        return false;
    }
}

} // namespace tavoni
