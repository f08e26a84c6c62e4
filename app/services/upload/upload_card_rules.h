#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/data/media_upload_job_states.h"

#include <QSet>

namespace tavoni {

// The rules by which the lecture list decides who stands for a lecture: the server's task or the local upload job.

/// The server states in which the server's task always stands for the lecture: every state the server reaches
/// after taking the task, except failed and canceled (those own the card only once the upload itself completed).
const QSet<MediaJobServerState> &cardOwnershipUnconditionalServerStatuses();

/// True while the job's current processing attempt has reached its completion step and is still being worked on,
/// so its card shows as nearly done instead of going back to an upload bar.
bool isCompletingPresentation(const MediaUploadJobEntity &job);

} // namespace tavoni
