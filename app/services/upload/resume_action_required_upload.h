#pragma once

#include "app/data/media_upload_job_states.h"

#include <qcoro/qcorotask.h>

#include <QString>

namespace tavoni {

namespace time {
class Clock;
}
class ApiService;
class MediaUploadJobRecoveryTransitions;
class UploadAccountScope;

/// What the user's resume reads and writes through; each must outlive the resume.
struct ActionRequiredResumeParts
{
    UploadAccountScope &scope;
    MediaUploadJobRecoveryTransitions &transitions;
    ApiService &api;
    time::Clock &clock;
};

/// The user's way back for a job that waits for them for `expectedReason` (after the AI-processing consent, say):
/// a job without a session starts as a new processing attempt; otherwise its attempt is read and the job follows
/// the server, resumes the stopped finalisation (one request), or prepares a fresh session when the file is there.
/// True when the job may run again. Nothing is sent for a job of another owner, another reason, one being deleted
/// or one a run holds; every write is refused when the job changed meanwhile. Refusals of the server or the
/// ledger answer false; only a failure of the local database passes on.
QCoro::Task<bool> resumeActionRequiredUpload(ActionRequiredResumeParts parts,
    MediaJobActionRequiredReason expectedReason, QString mediaJobId, QString ownerUserId);

} // namespace tavoni
