#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/data/media_upload_job_states.h"
#include "platform/ids/random_source.h"
#include "platform/state/service.h"
#include "platform/time/clock.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace tavoni {

class AudioAssetStore;

/// What one fenced progress write changes; an absent value leaves its field as stored.
struct MediaUploadProgress
{
    std::optional<MediaJobUploadState> uploadState;
    std::optional<MediaJobActionRequiredReason> actionRequiredReason;
    std::optional<QString> serverUploadId;
    std::optional<std::int64_t> sessionGeneration;
    std::optional<std::int64_t> uploadedChunks;
    std::optional<std::int64_t> totalChunks;
    std::optional<QString> lastError;
    std::optional<QString> duplicateExistingTaskId;
    std::optional<double> extractionProgress;
    /// The server reported chunks missing: the card leaves its completing look.
    bool presentationMissingChunks = false;
    /// A server failure after completion began, counted for the card.
    bool presentationServerFailure = false;
    /// The run ends with this write: the lease goes instead of being extended.
    bool clearLease = false;

    friend bool operator==(const MediaUploadProgress &, const MediaUploadProgress &) = default;
};

/// The moves of an upload job that a coordinator run makes while it holds the job, and the server's word on a
/// task that ends a run from outside. Every write re-reads its row in one write transaction and writes nothing
/// when the row is not the one the caller relied on: a run whose execution attempt id is no longer the row's is
/// refused without an error and learns it from a false (or empty) answer. Without an open local database every
/// operation writes nothing and answers empty. UI thread only.
class MediaUploadJobTransitions
{
public:
    MediaUploadJobTransitions(time::Clock &clock, ids::RandomSource &random, AudioAssetStore &assets);

    /// Claims the owner's oldest due job (equal creation times: the smaller id first) for a run of `leaseOwner`:
    /// preparing, a new execution attempt id and a lease of 300 s. A locked job is taken over only once its lease
    /// has run out; one without any lease is never taken.
    std::optional<MediaUploadJobEntity> claimNextRunnable(const QString &leaseOwner, const QString &ownerUserId);
    /// Extends the lease to 300 s from now while the run still holds the job.
    bool renewLeaseIfHeld(const QString &executionAttemptId, const QString &leaseOwner, const QString &mediaJobId);
    /// Records the run's progress; refused (false, nothing written) when the run is stale or the new state would
    /// undo a finished outcome. Chunk progress resets the failure backoff.
    bool updateIfCurrent(
        const QString &executionAttemptId, const QString &mediaJobId, const MediaUploadProgress &progress);
    /// The job with a processing attempt id, made now when it has none; none when the run is stale.
    std::optional<MediaUploadJobEntity> ensureProcessingAttempt(
        const QString &executionAttemptId, const QString &mediaJobId);
    /// Completes the run's job with the server's task and links its recording to the lecture in the same
    /// transaction. Throws when the link is refused, leaving the row as it was.
    bool markUploadCompletedIfCurrent(
        const QString &executionAttemptId, const QString &mediaJobId, const QString &serverTaskId);
    /// The same without a run (the older upload screen); a missing job is ignored.
    void markUploadCompleted(const QString &mediaJobId, const QString &serverTaskId);
    /// A failure to retry after the job's backoff; the fence stays until the next claim replaces it.
    void markTransientFailure(const QString &executionAttemptId, const QString &mediaJobId, const QString &error);
    /// The same, retried no earlier than the server asked (with jitter).
    void markTransientFailureWithRetryAfter(const QString &executionAttemptId, const QString &mediaJobId,
        const QString &error, std::chrono::microseconds retryAfter);
    /// Drops the server session and queues the job for a new processing attempt; a counted restart also grows the
    /// backoff, an uncounted one is retried after about a second.
    bool restartAfterSessionConflictIfCurrent(
        bool counted, const QString &executionAttemptId, const QString &mediaJobId, const QString &error);
    /// Stops the job until the user acts, for `reason`.
    void markActionRequired(const QString &executionAttemptId, const QString &mediaJobId, const QString &error,
        MediaJobActionRequiredReason reason, const std::optional<QString> &duplicateExistingTaskId = std::nullopt);
    /// The lecture list saw the server task of a processing attempt: records the sighting and, once the server has
    /// taken the task and no run finishes it itself, completes the job with the task's state.
    void reconcileObservedServerTask(
        const QString &processingAttemptId, const QString &status, const QString &serverTaskId);
    /// Hands the owner's held jobs back to the queue when its uploads stop, asking `shouldContinue` before each
    /// row; answers how many were handed back.
    int releaseLeasesForOwner(const QString &ownerUserId, const std::function<bool()> &shouldContinue);
    /// While the server cannot be reached, puts the wait for the connection on the owner's queued jobs that carry no
    /// word of their own, so their cards stop reading as queued on the server; once it answers again, takes that
    /// word off. Answers how many jobs changed.
    int noteQueuedJobsWaitingForConnection(const QString &ownerUserId, bool unreachable);

private:
    time::Clock &m_clock;
    ids::RandomSource &m_random;
    AudioAssetStore &m_assets;
};

/// The run's job transitions; the composition root installs them.
extern const state::ServiceProvider<MediaUploadJobTransitions> mediaUploadJobTransitionsProvider;

} // namespace tavoni
