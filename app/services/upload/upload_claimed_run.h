#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/services/upload/media_upload_coordinator_parts.h"
#include "app/services/upload/upload_records.h"
#include "platform/async/cancel_token.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <map>

namespace tavoni {

/// What one coordinator run shares with the jobs it sends.
struct UploadRunContext
{
    const MediaUploadCoordinatorParts &parts;
    /// The cancel token of each job being sent, by media job id; a quiesce cancels them.
    std::map<QString, async::CancelToken> &activeCancelTokens;
    /// Whether this run already reported the start of its (here absent) background transfer service.
    bool foregroundReported = false;
};

/// Sends one claimed job and writes its outcome into the ledger through the run's fenced writes: a missing or empty
/// file waits for the user, a duplicate waits for the user's decision, a hand-off the server did not confirm is
/// retried, a committed upload keeps its audio for the lecture, completes the job and deletes the sources that are
/// no longer needed. Every failure of the transfer goes through the failure applier; a failure of that write
/// itself reaches the caller. The lease is renewed every 100 s while the job runs.
QCoro::Task<void> runClaimedUpload(UploadRunContext &run, MediaUploadJobEntity job, UploadAccountScopeToken token);

} // namespace tavoni
