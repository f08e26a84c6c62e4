/*
 * Answers questions about one upload job by comparing the texts in its row, turns server texts
 * into enum values and computes retry waits. The name lists overlap: transientFailed is finished
 * as far as progress writes go, yet still counts as active work. Checks that depend on time take
 * the instant from the caller, so one write can judge every rule at the same moment. The one
 * function that changes a job works on its own copy, which the caller has to store. Retry waits
 * come from a capped doubling, then jitter folded back under the same cap.
 */
#include "app/services/upload/media_upload_job_rules.h"

#include "app/core/formatters.h"
#include "app/core/retry_jitter.h"

#include <algorithm>

namespace tavoni {

using namespace std::chrono_literals;

namespace {

// Absent and empty text count alike, so an id stored as an empty string is treated as no id.
bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

bool uploadStateIn(const MediaUploadJobEntity &job, const QStringList &names)
{
    return names.contains(job.uploadState.value());
}

bool uploadStateIs(const MediaUploadJobEntity &job, MediaJobUploadState state)
{
    return job.uploadState.value() == storedText(state);
}

// Serves both as the cap of the doubling and as the point where jitter is folded back; the two
// uses have to stay equal, or waits could exceed the cap.
constexpr std::chrono::microseconds kLongestRetryDelay = 300s;

} // namespace

const QStringList &terminalUploadStateNames()
{
    static const QStringList names { storedText(MediaJobUploadState::Completed),
        storedText(MediaJobUploadState::ActionRequired), storedText(MediaJobUploadState::TransientFailed) };
    return names;
}

const QStringList &activeUploadStateNames()
{
    static const QStringList names { storedText(MediaJobUploadState::Waiting),
        storedText(MediaJobUploadState::Preparing), storedText(MediaJobUploadState::Initializing),
        storedText(MediaJobUploadState::Uploading), storedText(MediaJobUploadState::Finalizing),
        storedText(MediaJobUploadState::TransientFailed) };
    return names;
}

const QStringList &lockedUploadStateNames()
{
    static const QStringList names { storedText(MediaJobUploadState::Preparing),
        storedText(MediaJobUploadState::Initializing), storedText(MediaJobUploadState::Uploading),
        storedText(MediaJobUploadState::Finalizing) };
    return names;
}

const QSet<MediaJobServerState> &handedOffServerStates()
{
    static const QSet<MediaJobServerState> states { MediaJobServerState::Queued, MediaJobServerState::Assigned,
        MediaJobServerState::Processing, MediaJobServerState::Completed, MediaJobServerState::Failed,
        MediaJobServerState::Canceled, MediaJobServerState::Archived };
    return states;
}

// Only a step from a finished state to an unfinished one is backward. Moving between finished
// states passes, so transientFailed may still become completed, while transientFailed to uploading
// is refused.
bool isBackwardUploadTransition(QStringView current, QStringView next)
{
    return terminalUploadStateNames().contains(current) && !terminalUploadStateNames().contains(next);
}

bool isLockedUploadState(const MediaUploadJobEntity &job)
{
    return uploadStateIn(job, lockedUploadStateNames());
}

bool hasLocalDeletionIntent(const MediaUploadJobEntity &job)
{
    const QString &state = job.deletionState.value();
    return state == MediaJobDeletionState::deleteRequested || state == MediaJobDeletionState::localDeletePending
        || state == MediaJobDeletionState::tombstoned;
}

bool hasLiveUploadLease(const MediaUploadJobEntity &job, time::Instant now)
{
    // A lease missing either half belongs to no run, so it protects nothing.
    return job.leaseOwner && job.leaseExpiresAt && *job.leaseExpiresAt > now;
}

bool isUserDiscardableFailure(const MediaUploadJobEntity &job)
{
    return uploadStateIs(job, MediaJobUploadState::ActionRequired)
        || uploadStateIs(job, MediaJobUploadState::TransientFailed);
}

// Preparing is deliberately absent from the refused states: such a job is covered by the lease
// check alone, so it becomes replaceable once its lease has run out. The three sending states are
// refused even without a live lease.
bool isFileReplaceable(const MediaUploadJobEntity &job, time::Instant now)
{
    return !hasLocalDeletionIntent(job) && !uploadStateIs(job, MediaJobUploadState::Completed)
        && !hasLiveUploadLease(job, now) && !uploadStateIs(job, MediaJobUploadState::Initializing)
        && !uploadStateIs(job, MediaJobUploadState::Uploading) && !uploadStateIs(job, MediaJobUploadState::Finalizing);
}

// The execution attempt id is compared as well because each claim writes a new one. A job that was
// claimed and then came back to the same path and state is still noticed as changed.
bool isUnchangedSinceReplaceRead(const MediaUploadJobEntity &current, const MediaUploadJobEntity &before)
{
    return current.localPath == before.localPath && current.uploadState == before.uploadState
        && current.executionAttemptId == before.executionAttemptId;
}

bool isAwaitingServerHandoff(const MediaUploadJobEntity &job)
{
    if (!uploadStateIs(job, MediaJobUploadState::Finalizing) || !nonEmpty(job.processingAttemptId))
        return false;
    // An empty text and the stored name for None both mean that the server has not reported a
    // state yet.
    const QString &serverState = job.serverState.value();
    return nonEmpty(job.serverTaskId)
        || (!serverState.isEmpty() && serverState != storedText(MediaJobServerState::None));
}

bool isSightedCompleted(const MediaUploadJobEntity &job)
{
    return job.serverSightedAt && uploadStateIs(job, MediaJobUploadState::Completed) && nonEmpty(job.serverTaskId)
        && job.deletionState.value() == MediaJobDeletionState::none;
}

bool canAttachRemoteSession(const MediaUploadJobEntity &job, const MediaUploadCancelSnapshot &snapshot)
{
    if (!snapshot.hasRemoteSession() || job.processingAttemptId != snapshot.processingAttemptId)
        return false;
    if (nonEmpty(job.serverUploadId) && job.serverUploadId != snapshot.serverUploadId)
        return false;
    // A generation below 1 means none is recorded. A job at 0 accepts a snapshot of generation 3,
    // while a job at 2 refuses it.
    return job.sessionGeneration < 1 || job.sessionGeneration == snapshot.sessionGeneration;
}

// Stricter than canAttachRemoteSession: a job with no upload id or generation recorded yet may
// accept the session there but does not match it here.
bool matchesRemoteSession(const MediaUploadJobEntity &job, const MediaUploadCancelSnapshot &snapshot)
{
    return snapshot.hasRemoteSession() && job.processingAttemptId == snapshot.processingAttemptId
        && job.serverUploadId == snapshot.serverUploadId && job.sessionGeneration == snapshot.sessionGeneration;
}

std::optional<MediaJobServerState> serverStateFromStatus(QStringView status)
{
    const QStringView name = status.trimmed();
    const MediaJobServerState state = readServerState(name);
    // The reader answers None for any unknown text; only the name "none" itself means None here.
    if (state == MediaJobServerState::None && name != storedText(MediaJobServerState::None))
        return std::nullopt;
    return state;
}

std::optional<MediaJobActionRequiredReason> actionRequiredReasonFromWire(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Unlike serverStateFromStatus, the text is passed on untrimmed, so surrounding white space is
    // not removed here.
    return readActionRequiredReason(*text);
}

MediaUploadJobEntity applyRecoveredRecording(
    MediaUploadJobEntity job, std::int64_t durationSeconds, std::int64_t fileSizeBytes)
{
    job.durationSeconds = durationSeconds;
    job.fileSizeBytes = fileSizeBytes;
    job.localState = QString(MediaJobLocalState::available);
    // ActionRequired keeps the job out of the queue, because claiming takes only waiting,
    // transientFailed or abandoned locked rows.
    job.uploadState = storedText(MediaJobUploadState::ActionRequired);
    job.actionRequiredReason = storedText(MediaJobActionRequiredReason::RecoveredRecording);
    job.lastError.reset();
    // Salvaged recordings would otherwise all read alike, and the user could delete the wrong one.
    if (job.title.value_or(QString()).trimmed().isEmpty())
        job.title = formatters::recordingTitle(job.startedAt.value_or(job.createdAt.value()));
    return job;
}

std::chrono::microseconds jobBackoff(std::int64_t attemptCount)
{
    // Clamping keeps the shift between 0 and 6: a count of 0 or less waits 5 s like the first
    // failure, and a huge count cannot overflow. Count 4 gives three doublings, 40 s; count 7
    // gives 320 s, which the cap cuts to 300 s.
    const std::int64_t doublings = std::min<std::int64_t>(std::max<std::int64_t>(attemptCount - 1, 0), 6);
    return std::min<std::chrono::microseconds>(5s * (std::int64_t { 1 } << doublings), kLongestRetryDelay);
}

// Only the longest backoffs reach the fold. At 160 s, 50 % jitter gives 240 s and stays as it is;
// at 300 s it gives 450 s, folded to 600 - 450 = 150 s, so capped waits spread between 150 s and
// 300 s.
std::chrono::microseconds jobRetryDelay(std::int64_t attemptCount)
{
    const std::chrono::microseconds jittered = withRetryJitter(jobBackoff(attemptCount));
    // Folding instead of cutting keeps the spread of the jitter at the longest backoff.
    if (jittered > kLongestRetryDelay)
        return 2 * kLongestRetryDelay - jittered;
    return jittered;
}

} // namespace tavoni
