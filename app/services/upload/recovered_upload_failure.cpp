/*
 * Turns a failure decision into one recovery action plus the values to store, and leaves the
 * fenced write to the ledger transitions.
 */
#include "app/services/upload/recovered_upload_failure.h"

#include "app/services/upload/media_upload_job_recovery_transitions.h"

#include <variant>

namespace tavoni {

bool applyRecoveredUploadFailure(MediaUploadJobRecoveryTransitions &transitions, const UploadFailureDecision &decision,
    bool sourceAvailable, const MediaUploadAttemptRecoverySnapshot &snapshot,
    const std::optional<AttemptVerdict> &verdict, const RecoveredFailureConditions &conditions)
{
    using Action = MediaUploadAttemptRecoveryAction;
    if (std::holds_alternative<IgnoreCancelledDecision>(decision))
        return false;

    AttemptRecoveryVerdict write;
    write.accountToken = conditions.accountToken;
    write.expectedActionRequiredReason = conditions.expectedActionRequiredReason;
    // The upload id and the generation fall back to the snapshot separately, each when the verdict
    // lacks that value.
    write.activeUploadId = verdict && verdict->activeUploadId ? verdict->activeUploadId : snapshot.serverUploadId;
    write.sessionGeneration
        = verdict && verdict->sessionGeneration ? *verdict->sessionGeneration : snapshot.sessionGeneration;
    // The task id has no such fallback: without a verdict it stays unset.
    if (verdict)
        write.serverTaskId = verdict->taskId;

    // Waiting for the user is the starting value; a restart or a resume replaces it only while the
    // source file is available.
    Action action = Action::ActionRequired;
    if (const auto *stop = std::get_if<ActionRequiredDecision>(&decision)) {
        write.rejectionReason = stop->reason;
        write.rejectionMessage = stop->failureMessage;
    } else if (std::holds_alternative<RestartSessionDecision>(decision)) {
        action = sourceAvailable ? Action::Restart : Action::ActionRequired;
    } else {
        // Of the remaining decisions just this one carries a wait; for the others retryAfter stays
        // unset and the action is the same.
        if (const auto *retry = std::get_if<TransientWithRetryAfterDecision>(&decision))
            write.retryAfter = retry->retryAfter;
        action = sourceAvailable ? Action::Resume : Action::ActionRequired;
    }
    return transitions.applyAttemptRecoveryIfCurrent(action, snapshot, write);
}

} // namespace tavoni
