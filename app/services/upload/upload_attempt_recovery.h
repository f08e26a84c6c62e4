#pragma once

#include "app/data/media_upload_job_states.h"
#include "app/services/api/upload_answers.h"
#include "app/services/upload/media_upload_attempt_recovery.h"
#include "app/services/upload/upload_owner_queue.h"
#include "app/services/upload/upload_records.h"
#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

namespace time {
class Clock;
}
class ApiService;
class MediaUploadJobRecoveryTransitions;
class UploadAccountScope;
class UploadCapabilities;

/// What the recovery asks of whoever owns the transfers and the files (the upload coordinator).
struct UploadAttemptRecoveryCallbacks
{
    /// Drops the platform's own transfer of the snapshot's session, where the platform keeps one.
    std::function<QCoro::Task<void>(MediaUploadAttemptRecoverySnapshot)> cancelTransportSession;
    /// Whether the job's file is still there to be sent again.
    std::function<bool(const MediaUploadAttemptRecoverySnapshot &)> sourceExists;
    /// Keeps the job's audio for the lecture the server made (`taskId`); true only when it was kept.
    std::function<QCoro::Task<bool>(MediaUploadAttemptRecoverySnapshot, QString taskId)> preserveLocalAudio;
    /// Removes the job's own copy of its file once the audio is kept and the job completed.
    std::function<QCoro::Task<void>(MediaUploadAttemptRecoverySnapshot)> deleteSourceAfterSuccess;
};

/// Where one job stands in the recovery's backoff.
struct AttemptReadBackoff
{
    /// Consecutive reads of the job's attempt that failed.
    int failures = 0;
    /// The job's attempt is not read again before this.
    time::Instant until;
};

/// Brings the account's local jobs in line with their processing attempts on the server, which may have moved on
/// while the app was closed or offline: each pass reads the attempts of a few jobs and completes, follows, resumes,
/// restarts or stops each job to match. A job whose attempt cannot be read waits longer after every failed read.
/// Also the user's way back for a job that waits for them (`resumeActionRequiredUpload`). One pass runs at a time
/// for the whole process. UI thread only.
class UploadAttemptRecovery
{
public:
    /// Everything here must outlive the recovery and every pass it started.
    struct Parts
    {
        UploadAccountScope &scope;
        MediaUploadJobRecoveryTransitions &transitions;
        ApiService &api;
        UploadCapabilities &capabilities;
        time::Clock &clock;
    };

    /// Attempts read in one pass at most; the rest wait for the next pass.
    static constexpr int maxReadsPerPass = 3;

    UploadAttemptRecovery(Parts parts, UploadAttemptRecoveryCallbacks callbacks);

    /// Queues a pass for the owner while it is the active upload account, and completes once no pass runs.
    QCoro::Task<void> request(QString ownerUserId);
    /// Drops a queued pass of an owner that leaves.
    void forget(const QString &ownerUserId);
    /// The passes in progress, or none while idle.
    std::optional<async::Future<void>> runner() const;

    /// After the user acted on a job that waits for `expectedReason`: reads its attempt and resumes a stopped
    /// finalisation, follows the server or prepares a fresh session. True when the job may run again (wake the
    /// coordinator then). A job held by a run, of another owner or waiting for another reason answers false
    /// without a request; a refusal of the server or the ledger answers false.
    QCoro::Task<bool> resumeActionRequiredUpload(
        MediaJobActionRequiredReason expectedReason, QString mediaJobId, QString ownerUserId);

    /// The job's place in the backoff; none once a read succeeded.
    std::optional<AttemptReadBackoff> backoffOf(const QString &mediaJobId) const;

private:
    QCoro::Task<void> runPass(QString ownerUserId);
    QCoro::Task<void> recoverJob(MediaUploadAttemptRecoverySnapshot snapshot, UploadAccountScopeToken token);
    QCoro::Task<void> applyAnswer(
        MediaUploadAttemptRecoverySnapshot snapshot, UploadAttemptAnswer answer, UploadAccountScopeToken token);
    QCoro::Task<void> applyRejection(
        MediaUploadAttemptRecoverySnapshot snapshot, UploadAttemptAnswer answer, UploadAccountScopeToken token);
    QCoro::Task<void> restart(MediaUploadAttemptRecoverySnapshot snapshot, UploadAccountScopeToken token);
    void backOff(const QString &mediaJobId);

    Parts m_parts;
    UploadAttemptRecoveryCallbacks m_callbacks;
    UploadOwnerQueue m_queue;
    QHash<QString, AttemptReadBackoff> m_backoff;
};

/// The run's attempt recovery; the composition root installs it.
extern const state::ServiceProvider<UploadAttemptRecovery> uploadAttemptRecoveryProvider;

} // namespace tavoni
