#pragma once

#include "app/data/media_upload_job_states.h"
#include "app/services/upload/media_upload_attempt_recovery.h"
#include "app/services/upload/upload_failure_decision.h"
#include "app/services/upload/upload_protocol.h"
#include "app/services/upload/upload_records.h"

#include <optional>

namespace tavoni {

class MediaUploadJobRecoveryTransitions;

/// What the job must still be for a decision found outside a run to be written.
struct RecoveredFailureConditions
{
    /// Refused unless the token is still current.
    std::optional<UploadAccountScopeToken> accountToken;
    /// Refused unless the job waits for the user for exactly this reason.
    std::optional<MediaJobActionRequiredReason> expectedActionRequiredReason;
};

/// Writes a failure decision that the attempt recovery or the user's resume found into the ledger, fenced by the
/// snapshot. A retry or a restart needs the file (`sourceAvailable`); without it the job waits for the user. The
/// session named by the attempt answer (`verdict`) wins over the one the snapshot recorded. A cancelled decision
/// writes nothing. True when the job was changed.
bool applyRecoveredUploadFailure(MediaUploadJobRecoveryTransitions &transitions, const UploadFailureDecision &decision,
    bool sourceAvailable, const MediaUploadAttemptRecoverySnapshot &snapshot,
    const std::optional<AttemptVerdict> &verdict, const RecoveredFailureConditions &conditions = {});

} // namespace tavoni
