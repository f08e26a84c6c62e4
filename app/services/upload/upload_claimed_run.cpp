/*
 * Takes one claimed upload job from its first checks to a recorded outcome. runClaimedUpload
 * registers a cancel token, starts the lease renewals and awaits sendClaimed, then undoes both and
 * passes a caught exception to the failure applier. sendClaimed checks the source file, obtains a
 * processing attempt, hands the transfer a request whose callbacks write progress and diagnostics,
 * and turns the returned outcome into ledger writes. Those writes carry the execution attempt id,
 * so a run that lost its job is told by a false answer. The account is checked again after the
 * long awaits, because it can change while one is suspended.
 */
#include "app/services/upload/upload_claimed_run.h"

#include "app/core/lecture_title.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/book/book_file_rules.h"
#include "app/services/upload/media_upload_job_transitions.h"
#include "app/services/upload/pending_recording_service.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_cancellation.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_failure_applier.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_transfer.h"
#include "platform/async/spawn.h"
#include "platform/async/timers.h"
#include "platform/log/log.h"

#include <QFileInfo>

#include <chrono>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

// The first renewal comes one full interval after the start, so the lease granted with the claim
// has to outlast it.
constexpr auto leaseRenewalInterval = 100s;
const QString notConfirmed = QStringLiteral("서버가 업로드 완료를 확정하지 못했어요.");
const QString logTag = QStringLiteral("[MediaUpload] ");

// Both completing and done become Finalizing: a finished transfer does not complete the job, since
// sendClaimed still has to check the commit and save the audio.
MediaJobUploadState uploadStateOf(UploadPhase phase)
{
    switch (phase) {
    case UploadPhase::initializing:
        return MediaJobUploadState::Initializing;
    case UploadPhase::uploading:
        return MediaJobUploadState::Uploading;
    case UploadPhase::completing:
    case UploadPhase::done:
        return MediaJobUploadState::Finalizing;
    case UploadPhase::error:
        return MediaJobUploadState::TransientFailed;
    case UploadPhase::duplicateFound:
        return MediaJobUploadState::ActionRequired;
    }
    return MediaJobUploadState::Uploading;
}

// An empty id names nothing the job could record.
std::optional<QString> filled(const std::optional<QString> &id)
{
    return id && !id->isEmpty() ? id : std::nullopt;
}

// Keeps the job's lease alive while it runs; a renewal that is refused or fails ends the renewals, since the job is
// then no longer this run's.
class LeaseRenewal
{
public:
    // The state is shared with the pending timer callback, so it stays alive for that callback
    // even after this object is gone.
    LeaseRenewal(
        MediaUploadJobTransitions &transitions, QString executionAttemptId, QString leaseOwner, QString mediaJobId)
        : m_state(std::make_shared<State>(
            State { transitions, std::move(executionAttemptId), std::move(leaseOwner), std::move(mediaJobId) }))
    {
        arm(m_state);
    }
    ~LeaseRenewal()
    {
        // Set before the cancel, so a callback that still gets to run returns without renewing a
        // job that has ended.
        m_state->stopped = true;
        async::timers().cancel(m_state->timer);
    }
    LeaseRenewal(const LeaseRenewal &) = delete;
    LeaseRenewal &operator=(const LeaseRenewal &) = delete;

private:
    struct State
    {
        MediaUploadJobTransitions &transitions;
        QString executionAttemptId;
        QString leaseOwner;
        QString mediaJobId;
        async::Timers::Id timer = 0;
        bool stopped = false;
    };

    static void arm(const std::shared_ptr<State> &state)
    {
        state->timer = async::timers().start(leaseRenewalInterval, [state] {
            if (state->stopped)
                return;
            bool held = false;
            try {
                held = state->transitions.renewLeaseIfHeld(
                    state->executionAttemptId, state->leaseOwner, state->mediaJobId);
            } catch (...) {
                held = false;
            }
            // Each successful renewal arms the next. A refusal does not cancel the transfer;
            // sendClaimed learns of the loss from its own ledger writes.
            if (held)
                arm(state);
        });
    }

    std::shared_ptr<State> m_state;
};

// The run's own view of one claimed job: its identity, its diagnostics and the checks before each step.
class ClaimedJob
{
public:
    // Holds references to the run and the job, so it must not outlive the frame of
    // runClaimedUpload, where the job lives as a by-value parameter.
    ClaimedJob(UploadRunContext &run, const MediaUploadJobEntity &job, UploadAccountScopeToken token)
        : run(run)
        , parts(run.parts)
        , job(job)
        , token(std::move(token))
        , mediaJobId(job.mediaJobId.value())
        , executionAttemptId(job.executionAttemptId.value_or(QString()))
        , sourceKind(job.sourceKind.value())
    {
    }

    void note(UploadDiagnosticEvent event) const
    {
        if (event.sourceKind.isEmpty())
            event.sourceKind = sourceKind;
        if (!event.mediaJobId)
            event.mediaJobId = mediaJobId;
        // A diagnostic never holds up or stops an upload.
        try {
            async::spawn(parts.diagnostics.record(std::move(event)), QStringLiteral("upload diagnostics"));
        } catch (...) {
        }
    }

    void noteActionRequired(const QString &result) const
    {
        note({ .eventName = QStringLiteral("upload_action_required"),
            .result = result,
            .processingAttemptId = job.processingAttemptId,
            .uploadId = job.serverUploadId,
            .taskId = job.serverTaskId });
    }

    void throwIfAccountStale() const
    {
        if (!parts.scope.isCurrent(token))
            throw cancelledUploadRequest(UploadCancelReason::previousAccountStopped);
    }

    // False means this execution attempt no longer holds the job. Steps with lasting effects must
    // heed it; the progress writes ignore it.
    bool update(const MediaUploadProgress &progress) const
    {
        return parts.transitions.updateIfCurrent(executionAttemptId, mediaJobId, progress);
    }

    UploadRunContext &run;
    const MediaUploadCoordinatorParts &parts;
    // The row as it was when claimed. Later ledger changes do not show here, which is why
    // sendClaimed reads the processing attempt and the asset from the row that
    // ensureProcessingAttempt returns.
    const MediaUploadJobEntity &job;
    const UploadAccountScopeToken token;
    const QString mediaJobId;
    const QString executionAttemptId;
    const QString sourceKind;
};

// Keeps the sent file, or the audio the transfer extracted from it, as the lecture's audio. Only a save that
// answered true counts as kept: a source is never deleted on the strength of a save that kept nothing.
QCoro::Task<bool> preserveSuccessfulLocalAudio(
    const MediaUploadCoordinatorParts &parts, std::optional<QString> extracted, QString file, QString taskId)
{
    const QString source = filled(extracted).value_or(file);
    try {
        QCoro::Task<bool> saving = parts.audio.save(source, taskId);
        co_return co_await std::move(saving);
    } catch (...) {
        // A throwing save must not undo a committed upload: the job still completes, and the false
        // answer keeps the local source on disk.
        co_return false;
    }
}

// Called once the completion is written. The extracted audio goes even when saving it failed,
// because the source it was taken from then stays.
void deleteSourcesAfterSuccess(const ClaimedJob &claimed, bool preserved, const UploadOutcome &outcome)
{
    // Only the transfer sets this path, to the audio it extracted itself; the guard keeps even that inside our
    // own folders.
    if (const std::optional<QString> extracted = filled(outcome.localAudioPath))
        claimed.parts.folders.deleteFileBestEffort(*extracted);
    if (!preserved)
        return;
    claimed.parts.folders.deleteOwnedLocalCopy(claimed.job.localPath.value());
    if (readSourceKind(claimed.sourceKind) == MediaJobSourceKind::AppRecording)
        claimed.parts.pendingRecordings.remove(claimed.mediaJobId);
}

// Returns normally for the outcomes it records itself or quietly gives up, and throws for the
// rest. The reference parameters stay valid because runClaimedUpload awaits this task while they
// live in its frame.
QCoro::Task<void> sendClaimed(ClaimedJob &claimed, async::CancelToken cancel, std::exception_ptr &progressFailure)
{
    const MediaUploadCoordinatorParts &parts = claimed.parts;
    const MediaUploadJobEntity &job = claimed.job;
    const QString &id = claimed.mediaJobId;
    const QString &execution = claimed.executionAttemptId;
    const QString localPath = job.localPath.value();

    claimed.throwIfAccountStale();
    const QFileInfo file(localPath);
    // Retrying cannot bring back a missing or empty file, so both cases ask the user to act and
    // return without throwing, which keeps the failure applier out.
    if (!file.exists()) {
        parts.transitions.markActionRequired(execution, id, QStringLiteral("로컬 원본 파일을 찾지 못했어요."),
            MediaJobActionRequiredReason::FileMissing);
        claimed.noteActionRequired(QStringLiteral("file_missing"));
        co_return;
    }
    if (file.size() == 0) {
        parts.transitions.markActionRequired(
            execution, id, QStringLiteral("로컬 원본 파일이 비어 있어요."), MediaJobActionRequiredReason::FileInvalid);
        claimed.noteActionRequired(QStringLiteral("file_invalid"));
        co_return;
    }

    // Once per run, not per job: the flag lives in the shared run context, so the first job past
    // the file checks reports for those after it.
    if (!claimed.run.foregroundReported) {
        // No transfer service runs in the background on this platform; the report keeps the diagnostics complete.
        claimed.run.foregroundReported = true;
        claimed.note({ .eventName = QStringLiteral("foreground_service_start"),
            .sourceKind = QStringLiteral("app"),
            .result = QStringLiteral("unsupported") });
    }

    claimed.throwIfAccountStale();
    const std::optional<MediaUploadJobEntity> current = parts.transitions.ensureProcessingAttempt(execution, id);
    // Without a row or an attempt id there is nothing this run may send, so it ends with a
    // diagnostic and records no failure.
    if (!current || !current->processingAttemptId) {
        claimed.note({ .eventName = QStringLiteral("upload_execution_stale"),
            .result = QStringLiteral("processing_attempt_missing"),
            .processingAttemptId = job.processingAttemptId });
        co_return;
    }
    const QString processingAttemptId = *current->processingAttemptId;

    claimed.throwIfAccountStale();
    claimed.update({ .uploadState = MediaJobUploadState::Initializing });

    // These two decide which diagnostics are sent, lastWritten which ledger writes are made. A
    // report in which only the extraction progress moved is written but not noted.
    QString lastPhase;
    qint64 lastChunks = 0;
    // The reports within one chunk repeat the last write word for word: each would cost a transaction and a sync
    // and tell the ledger nothing. Every chunk that is taken still writes before the next one goes.
    std::optional<MediaUploadProgress> lastWritten;
    // Ledger writes are synchronous, so progress is written in the order it is reported; a failing write is kept
    // and ends the job once the transfer returns.
    const auto writeProgress = [&claimed, &progressFailure](const MediaUploadProgress &progress) {
        try {
            claimed.update(progress);
        } catch (...) {
            if (!progressFailure)
                progressFailure = std::current_exception();
        }
    };

    UploadFileRequest request;
    request.cancel = cancel;
    request.filePath = localPath;
    request.folderId = job.pendingFolderId;
    request.forceReprocess = job.forceReprocess;
    request.isRecording = readSourceKind(claimed.sourceKind) == MediaJobSourceKind::AppRecording;
    request.title = sanitizeLectureTitleForUpload(job.title, job.originalFilename);
    request.filename = job.originalFilename;
    request.originalFilename = job.originalFilename;
    request.pageCount = job.pageCount;
    request.processingAttemptId = processingAttemptId;
    request.processingOptions = QVariantMap();
    request.mediaJobId = id;
    // The callbacks capture locals of this coroutine by reference, which holds because the
    // transfer is awaited below before the frame ends.
    request.onProgress = [&](const UploadProgress &progress) {
        if (progress.presentationMissingChunks) {
            writeProgress({ .presentationMissingChunks = true });
            return;
        }
        if (!parts.scope.isCurrent(claimed.token))
            return;
        MediaUploadProgress write { .uploadState = uploadStateOf(progress.phase),
            .uploadedChunks = progress.uploadedChunks,
            .totalChunks = progress.totalChunks,
            .extractionProgress = progress.extractionProgress };
        // lastWritten starts empty, so the first report is written. It is set even after a failed
        // write, whose kept exception already ends the job.
        if (write != lastWritten) {
            writeProgress(write);
            lastWritten = write;
        }
        const QString phase = uploadPhaseName(progress.phase);
        // From initializing with 0 chunks, a report of uploading with 0 notes a phase change,
        // uploading with 1 notes a completed chunk, and a repeat of that notes nothing. When phase
        // and count change together, the chunk event wins and carries the new phase.
        const bool chunksGrew = progress.uploadedChunks > lastChunks;
        if (phase != lastPhase || chunksGrew) {
            claimed.note({ .eventName
                = chunksGrew ? QStringLiteral("upload_chunk_completed") : QStringLiteral("upload_phase_changed"),
                .uploadPhase = phase,
                .totalChunks = progress.totalChunks,
                .processingAttemptId = processingAttemptId,
                .uploadedChunks = progress.uploadedChunks });
            lastPhase = phase;
            // Assigned rather than kept as a maximum: if the count falls from 5 to 0 with a new
            // phase, the next 1 counts as growth again.
            lastChunks = progress.uploadedChunks;
        }
    };
    request.onExtractionEvent = [&](const QString &event) {
        claimed.note({ .eventName = QStringLiteral("upload_audio_extraction"),
            .result = event,
            .processingAttemptId = processingAttemptId });
    };
    request.onServerResponse = [&](const QString &stage, const QString &requestId, const QString &uploadId) {
        // The stage becomes part of the name, so "init" gives "upload_init_response". A name
        // missing from the event list in upload_diagnostic_redaction.cpp is stored as "redacted".
        claimed.note({ .eventName = QStringLiteral("upload_") + stage + QStringLiteral("_response"),
            .result = QStringLiteral("completed"),
            .processingAttemptId = processingAttemptId,
            .uploadId = uploadId,
            .requestId = requestId });
    };
    request.onSessionInitialized = [&, cancel](QString uploadId, qint64 generation) -> QCoro::Task<void> {
        // The token is cancelled, but the id is still written below, so the ledger knows the
        // session that was opened.
        if (!parts.scope.isCurrent(claimed.token))
            cancel.cancel(UploadCancelReason::sessionOfOtherAccount);
        const bool stored = claimed.update({ .serverUploadId = uploadId, .sessionGeneration = generation });
        claimed.note({ .eventName = QStringLiteral("upload_session_initialized"),
            .result = stored ? QStringLiteral("stored") : QStringLiteral("stale_execution"),
            .processingAttemptId = processingAttemptId,
            .uploadId = uploadId });
        if (stored)
            co_return;
        // The run no longer owns the job, so nobody owns the session it just opened: cancel it on the server now.
        MediaUploadCancelSnapshot orphan { .mediaJobId = id,
            .ownerUserId = job.ownerUserId,
            .processingAttemptId = processingAttemptId,
            .serverUploadId = uploadId,
            .sessionGeneration = generation,
            .serverTaskId = job.serverTaskId,
            .serverState = readServerState(job.serverState.value()) == MediaJobServerState::None
                ? QStringLiteral("created")
                : job.serverState.value() };
        // The snapshot says "created" while the job's own server state is none, because the
        // session exists by now. The hook may be unset, and then only the local stop below
        // follows.
        if (parts.neighbours.cleanupRemoteSession) {
            QCoro::Task<void> cleaning = parts.neighbours.cleanupRemoteSession(orphan);
            co_await std::move(cleaning);
        }
        cancel.cancel(UploadCancelReason::staleRun);
        throw cancelledUploadRequest(UploadCancelReason::staleRun, QStringLiteral("/api/v1/upload/") + uploadId);
    };

    log::write(logTag
        + QStringLiteral("업로드 시작: %1 (%2, %3바이트, %4)")
              .arg(id, QFileInfo(localPath).fileName())
              .arg(file.size())
              .arg(request.isRecording ? QStringLiteral("녹음") : QStringLiteral("파일")));
    QCoro::Task<UploadOutcome> sending = parts.transfer.uploadFile(std::move(request));
    const UploadOutcome outcome = co_await std::move(sending);
    // Comes before any use of the outcome: after a failed progress write the job ends as a
    // failure, even if the server committed the upload.
    if (progressFailure)
        std::rethrow_exception(std::exchange(progressFailure, nullptr));
    claimed.throwIfAccountStale();

    const std::optional<QString> uploadId = filled(outcome.uploadId);
    // An empty id skips the write and goes on, while a refused write ends the run with nothing
    // more recorded. A missing generation is stored as 0.
    if (uploadId
        && !claimed.update({ .serverUploadId = *uploadId, .sessionGeneration = outcome.sessionGeneration.value_or(0) }))
        co_return;
    // Has to precede the commit check, which would record a duplicate without a committed task as
    // a transient failure.
    if (outcome.duplicate) {
        const std::optional<QString> existing = filled(outcome.existingTaskId);
        log::write(logTag + QStringLiteral("업로드 멈춤(이미 올린 파일): %1").arg(id));
        parts.transitions.markActionRequired(execution, id, outcome.message.value_or(QString()),
            MediaJobActionRequiredReason::DuplicateDecision, existing);
        claimed.note({ .eventName = QStringLiteral("upload_duplicate_found"),
            .result = QStringLiteral("decision_required"),
            .processingAttemptId = processingAttemptId,
            .uploadId = uploadId,
            .taskId = existing });
        co_return;
    }
    const std::optional<QString> taskId = filled(outcome.taskId);
    // Both are needed: a commit with an empty task id fails just like a task id without a commit.
    // The failure is recorded here rather than thrown, so the failure applier does not run.
    if (!taskId || !outcome.committed) {
        log::write(logTag + QStringLiteral("업로드 중단: %1: ").arg(id) + notConfirmed);
        parts.transitions.markTransientFailure(execution, id, notConfirmed);
        claimed.note({ .eventName = QStringLiteral("upload_failed"),
            .result = QStringLiteral("handoff_not_confirmed"),
            .processingAttemptId = processingAttemptId,
            .uploadId = uploadId });
        co_return;
    }
    if (!claimed.update({ .uploadState = MediaJobUploadState::Finalizing }))
        co_return;
    claimed.throwIfAccountStale();

    const bool isBook = isBookJob(*current);
    // A job with a media asset keeps its recording through the asset store, which the completion links.
    bool preserved = false;
    // Books and jobs with an asset leave preserved false, which later makes
    // deleteSourcesAfterSuccess keep the local copy.
    if (!current->assetId && !isBook) {
        QCoro::Task<bool> keeping = preserveSuccessfulLocalAudio(parts, outcome.localAudioPath, localPath, *taskId);
        preserved = co_await std::move(keeping);
    }
    claimed.throwIfAccountStale();
    // The sources are deleted only after this write answers true. If the job was lost in the
    // meantime, the files stay where they are.
    if (!parts.transitions.markUploadCompletedIfCurrent(execution, id, *taskId))
        co_return;
    log::write(logTag + QStringLiteral("업로드 완료: %1 → %2").arg(id, *taskId));
    claimed.note({ .eventName = QStringLiteral("upload_completed"),
        .result = QStringLiteral("handed_off"),
        .processingAttemptId = processingAttemptId,
        .uploadId = uploadId,
        .taskId = taskId });
    deleteSourcesAfterSuccess(claimed, preserved, outcome);
    // A book is not saved as audio, so the helper above left its local copy in place and it is
    // deleted here. A job with an asset that is not a book keeps its copy.
    if (isBook)
        parts.folders.deleteOwnedLocalCopy(localPath);
}

} // namespace

QCoro::Task<void> runClaimedUpload(UploadRunContext &run, MediaUploadJobEntity job, UploadAccountScopeToken token)
{
    // Without an execution attempt id no ledger write could be tied to this run, so nothing is
    // started.
    if (!job.executionAttemptId)
        co_return;
    ClaimedJob claimed(run, job, std::move(token));
    const MediaUploadCoordinatorParts &parts = run.parts;
    claimed.note({ .eventName
        = job.uploadAttemptCount <= 1 ? QStringLiteral("upload_claimed") : QStringLiteral("upload_resumed"),
        .result = job.uploadState.value(),
        .processingAttemptId = job.processingAttemptId });

    async::CancelToken cancel;
    // From here a quiesce can reach this job. The entry has to go again on success and failure
    // alike, hence the catch-all below.
    run.activeCancelTokens[claimed.mediaJobId] = cancel;
    // Optional because a job without a lease owner has nothing to renew, and because the reset
    // below ends the renewals before the scope does.
    std::optional<LeaseRenewal> renewal;
    if (job.leaseOwner)
        renewal.emplace(parts.transitions, claimed.executionAttemptId, *job.leaseOwner, claimed.mediaJobId);

    std::exception_ptr failure;
    std::exception_ptr progressFailure;
    try {
        QCoro::Task<void> sending = sendClaimed(claimed, cancel, progressFailure);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    // Stopped before the failure is written, so no renewal touches the job while the applier
    // changes it or afterwards.
    renewal.reset();
    run.activeCancelTokens.erase(claimed.mediaJobId);
    if (!failure)
        co_return;
    log::write(logTag + QStringLiteral("업로드 중단: %1: ").arg(claimed.mediaJobId) + async::describeFailure(failure));
    const UploadDiagnosticSink sink = [&claimed](UploadDiagnosticEvent event) { claimed.note(std::move(event)); };
    applyUploadFailure(parts.transitions, sink, failure, claimed.executionAttemptId, claimed.mediaJobId,
        job.processingAttemptId, readSourceKind(claimed.sourceKind));
}

} // namespace tavoni
