#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/data/media_upload_job_states.h"
#include "app/services/upload/media_upload_attempt_recovery.h"
#include "app/services/upload/upload_records.h"
#include "platform/ids/random_source.h"
#include "platform/state/service.h"
#include "platform/time/clock.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace tavoni {

class AudioAssetStore;
class UploadAccountScope;

/// A job held back from retrying while the user decides about it, and what to put back afterwards.
struct UserDecisionHold
{
    QString mediaJobId;
    /// The due time before the hold, exactly as stored (none when the job had none).
    std::optional<time::Instant> previousNextAttemptAt;
    /// The due time the hold wrote, in whole milliseconds.
    time::Instant heldNextAttemptAt;

    friend bool operator==(const UserDecisionHold &, const UserDecisionHold &) = default;
};

/// Which jobs a storage requeue looks at: one job by id, or every job that fits into the free space.
struct StorageRequeue
{
    std::optional<std::int64_t> freeBytes;
    std::optional<QString> onlyMediaJobId;
};

/// The conditions and wishes of a retry as a new processing attempt.
struct RetryAsNewProcessing
{
    /// Refused unless the token is still current and the job belongs to its owner.
    std::optional<UploadAccountScopeToken> accountToken;
    /// Refused unless the job waits for the user for exactly this reason, is not being deleted, has its file and
    /// no run holds it.
    std::optional<MediaJobActionRequiredReason> expectedReason;
    bool forceReprocess = false;
    /// Stored trimmed unless blank.
    std::optional<QString> title;
    /// The folder chosen for the lecture, stored when given; an empty inner value is the top level.
    std::optional<std::optional<QString>> pendingFolderId;
};

/// What the server said about a processing attempt, for `applyAttemptRecoveryIfCurrent`.
struct AttemptRecoveryVerdict
{
    std::optional<UploadAccountScopeToken> accountToken;
    std::optional<QString> activeUploadId;
    std::optional<MediaJobActionRequiredReason> expectedActionRequiredReason;
    std::optional<QString> rejectionMessage;
    std::optional<MediaJobActionRequiredReason> rejectionReason;
    std::optional<std::chrono::microseconds> retryAfter;
    std::optional<QString> serverStatus;
    std::optional<QString> serverTaskId;
    std::optional<std::int64_t> sessionGeneration;
};

/// The moves that bring a stopped job back or settle it from outside a run: the storage requeue, the user's
/// retries and holds, and the verdicts of the attempt recovery. Each write re-reads its row in one write
/// transaction and writes nothing when the row no longer is what the caller relied on. Without an open local
/// database every operation writes nothing and answers empty. UI thread only.
class MediaUploadJobRecoveryTransitions
{
public:
    MediaUploadJobRecoveryTransitions(
        time::Clock &clock, ids::RandomSource &random, UploadAccountScope &scope, AudioAssetStore &assets);

    /// Queues the owner's jobs stopped for lack of storage again: the one named, or each whose rest still to send
    /// fits twice into the free space with 20 MiB to spare.
    void requeueStorageRequired(const QString &ownerUserId, const StorageRequeue &which);
    /// Queues the job for a fresh processing attempt. Throws UploadLedgerStateError when another run changed the
    /// job's attempt or session between the first read and the write.
    bool retryAsNewProcessing(const QString &mediaJobId, const RetryAsNewProcessing &retry = {});
    /// Carries out the attempt recovery's `action` on the job, unless the job moved on since `snapshot`. Throws
    /// when the asset link of a completion is refused, leaving the row as it was.
    bool applyAttemptRecoveryIfCurrent(MediaUploadAttemptRecoveryAction action,
        const MediaUploadAttemptRecoverySnapshot &snapshot, const AttemptRecoveryVerdict &verdict);
    /// The owner's jobs whose processing attempt the recovery may ask the server about, in storage order.
    QList<MediaUploadAttemptRecoverySnapshot> getAttemptRecoveryCandidates(const QString &ownerUserId);
    /// Keeps a failed job from being retried for at least 300 s while a dialog asks the user about it.
    std::optional<UserDecisionHold> holdForUserDecision(const QString &mediaJobId);
    /// Puts the due time back as it was before the hold, unless the job has moved on meanwhile.
    void releaseUserDecisionHoldFor(const UserDecisionHold &hold);
    /// The user's "retry now" for a failed job; the failure count stays, so the backoff continues.
    void resumeTransientNow(const QString &mediaJobId, const std::optional<QString> &title);

private:
    time::Clock &m_clock;
    ids::RandomSource &m_random;
    UploadAccountScope &m_scope;
    AudioAssetStore &m_assets;
};

/// The run's recovery transitions; the composition root installs them.
extern const state::ServiceProvider<MediaUploadJobRecoveryTransitions> mediaUploadJobRecoveryTransitionsProvider;

} // namespace tavoni
