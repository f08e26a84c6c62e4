#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/data/media_upload_job_states.h"
#include "app/services/upload/media_upload_cancel_snapshot.h"
#include "platform/time/instant.h"

#include <QSet>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <optional>

namespace tavoni {

// The small rules of the upload ledger, over a job as the caller holds it (no storage access). They compare the
// stored texts, so a state this build does not know (a stored "paused", say) belongs to no set: such a job is
// neither run, nor counted as work, nor treated as finished.

/// A progress write never leaves these: completed, actionRequired, transientFailed.
const QStringList &terminalUploadStateNames();
/// Upload work still to be done: waiting, preparing, initializing, uploading, finalizing, transientFailed.
const QStringList &activeUploadStateNames();
/// A coordinator run owns the job: preparing, initializing, uploading, finalizing.
const QStringList &lockedUploadStateNames();
/// The backend has taken the task: queued, assigned, processing, completed, failed, canceled, archived.
const QSet<MediaJobServerState> &handedOffServerStates();

/// True when a progress write from `current` to `next` would undo a finished outcome.
bool isBackwardUploadTransition(QStringView current, QStringView next);

bool isLockedUploadState(const MediaUploadJobEntity &job);
/// The job is being discarded: deleteRequested, localDeletePending or tombstoned.
bool hasLocalDeletionIntent(const MediaUploadJobEntity &job);
/// A run holds the job: both lease fields set and the lease ending strictly after `now`.
bool hasLiveUploadLease(const MediaUploadJobEntity &job, time::Instant now);
/// The user may throw the upload away: actionRequired or transientFailed.
bool isUserDiscardableFailure(const MediaUploadJobEntity &job);
/// The job's file may be swapped for another: not being discarded, not completed, not held by a live run and not
/// in the middle of sending.
bool isFileReplaceable(const MediaUploadJobEntity &job, time::Instant now);
/// Nothing a replacement relied on changed between its read and its write: path, upload state and run.
bool isUnchangedSinceReplaceRead(const MediaUploadJobEntity &current, const MediaUploadJobEntity &before);
/// Every chunk is sent and the server named the attempt's task or state: only the server can finish it now.
bool isAwaitingServerHandoff(const MediaUploadJobEntity &job);
/// The lecture list has shown the completed job's task, so the start-up repair may retire the row.
bool isSightedCompleted(const MediaUploadJobEntity &job);
/// The snapshot's session may be written onto the job: same attempt, and no other upload id or generation
/// recorded yet.
bool canAttachRemoteSession(const MediaUploadJobEntity &job, const MediaUploadCancelSnapshot &snapshot);
/// The job still records exactly the snapshot's session.
bool matchesRemoteSession(const MediaUploadJobEntity &job, const MediaUploadCancelSnapshot &snapshot);

/// The server state named by the status with surrounding white space removed (letter case counts), else none.
std::optional<MediaJobServerState> serverStateFromStatus(QStringView status);
/// The reason named exactly by the text, else none.
std::optional<MediaJobActionRequiredReason> actionRequiredReasonFromWire(const std::optional<QString> &text);

/// The job with a recording salvaged after a crash: the file is usable but waits for the user's decision. Without a
/// title it gets the one a saved recording is offered for its start time.
MediaUploadJobEntity applyRecoveredRecording(
    MediaUploadJobEntity job, std::int64_t durationSeconds, std::int64_t fileSizeBytes);

/// The wait after the `attemptCount`-th counted failure: 5 s doubling per failure, at most 300 s.
std::chrono::microseconds jobBackoff(std::int64_t attemptCount);
/// The backoff with 0 to 50 % jitter from the shared jitter source, folded back below 300 s so that the largest
/// wait stays 300 s while retries of many jobs still spread out.
std::chrono::microseconds jobRetryDelay(std::int64_t attemptCount);

} // namespace tavoni
