/*
 * Carries one in-memory upload from start to shown state, or, when a job id is given, only clears
 * the state and wakes the coordinator. startUpload records what was started; performUploadFromFile
 * then takes a run number and a cancel token, awaits the transfer and hands its end to
 * handleUploadResult or handleUploadError. Other calls can arrive during each wait, so the run
 * number is compared again before a run writes anything. The local audio is given up only after
 * the lecture store reports that it kept its own copy.
 */
#include "app/services/upload/upload_notifier.h"

#include "app/core/request_error_mapping.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/upload/upload_cancellation.h"
#include "app/services/upload/upload_diagnostic_service.h"
#include "app/services/upload/upload_failure_decision.h"
#include "app/services/upload/upload_failure_readers.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_services.h"
#include "platform/async/spawn.h"

#include <QPointer>

#include <stdexcept>

namespace tavoni {

namespace {

const QString uploadNotifierTag = QStringLiteral("[UploadNotifier] ");
const QString kGenericError = QStringLiteral("업로드 중 오류가 발생했어요. 잠시 후 다시 시도해 주세요.");
const QString kNotConfirmed = QStringLiteral("서버가 파일 인계를 아직 확정하지 못했어요. 잠시 후 자동으로 확인할게요.");
const QString kHandoverFailed
    = QStringLiteral("업로드가 완료됐지만 정리 준비에 실패했어요. 잠시 후 강의 목록을 확인해 주세요.");

QString sourceKindOf(bool isRecording)
{
    return isRecording ? QStringLiteral("recording") : QStringLiteral("file");
}

UploadState initialState()
{
    return UploadState {};
}

UploadState finishedState(UploadPhase phase, double progress)
{
    UploadState state;
    state.phase = phase;
    state.progress = progress;
    return state;
}

// The HTTP status is looked at first, and the transport kind counts only when the status is not
// one of those listed. The server's own words are used for 400 and 429 alone, each with a fixed
// text to fall back on when the answer holds none.
QString formatRequestFailure(const http::RequestFailure &request, const std::exception &error)
{
    using Kind = http::RequestFailure::Kind;
    switch (request.status()) {
    case 400:
        return serverMessageOf(error).value_or(kGenericError);
    case 401:
        return QStringLiteral("인증 오류: 서버가 토큰을 거부했어요. 앱을 재시작하거나 재로그인해 주세요.");
    case 404:
        return QStringLiteral("업로드 세션이 만료됐어요. 파일을 다시 선택해 업로드해 주세요.");
    case 413:
        return QStringLiteral("파일이 너무 커요. 최대 500MB까지 업로드할 수 있어요.");
    case 429:
        return serverMessageOf(error).value_or(
            QStringLiteral("요청이 많아 일시적으로 제한됐어요. 잠시 후 다시 시도해 주세요."));
    case 500:
        return QStringLiteral("서버에 일시적인 문제가 생겼어요. 잠시 후 다시 시도해 주세요.");
    case 502:
    case 503:
    case 504:
        return QStringLiteral("서버가 일시적으로 응답하지 않아요. 잠시 후 다시 시도해 주세요.");
    default:
        break;
    }
    switch (request.kind()) {
    case Kind::ConnectionTimeout:
    case Kind::SendTimeout:
    case Kind::ReceiveTimeout:
        return QStringLiteral("네트워크 연결이 불안정해요. 잠시 후 다시 시도해 주세요.");
    case Kind::ConnectionError:
        return QStringLiteral("인터넷에 연결할 수 없어요. 연결 상태를 확인하고 다시 시도해 주세요.");
    default:
        return kGenericError;
    }
}

// Rethrows the stored exception because its type can be examined only in a handler. Anything that
// carries no request failure counts as not cancelled and so ends up as an error text.
bool isCancelledRequest(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        const http::RequestFailure *request = uploadRequestFailureOf(e);
        return request && request->kind() == http::RequestFailure::Kind::Cancelled;
    } catch (...) {
        return false;
    }
}

QString formatUploadFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return formatUploadError(e);
    } catch (...) {
        return kGenericError;
    }
}

} // namespace

// The message is left out on purpose of the fields carried over, so an error text cannot stay
// beside new progress values.
UploadState UploadState::copyWith(
    UploadPhase newPhase, double newProgress, qint64 newUploadedChunks, qint64 newTotalChunks) const
{
    UploadState next;
    next.phase = newPhase;
    next.progress = newProgress;
    next.uploadedChunks = newUploadedChunks;
    next.totalChunks = newTotalChunks;
    next.taskId = taskId;
    next.existingTaskId = existingTaskId;
    return next;
}

QString UploadState::phaseName() const
{
    return uploadPhaseName(phase);
}

// A validation failure brings its own text and is tested first; of the rest, only errors with a
// request failure in them get a specific text.
QString formatUploadError(const std::exception &error)
{
    if (const auto *invalid = dynamic_cast<const UploadValidationException *>(&error))
        return invalid->message();
    const http::RequestFailure *request = uploadRequestFailureOf(error);
    if (!request)
        return kGenericError;
    return formatRequestFailure(*request, error);
}

UploadNotifier::UploadNotifier(UploadNotifierParts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
}

UploadNotifier::~UploadNotifier()
{
    // A run still sending must not outlive the notifier whose state it would write.
    if (m_cancel)
        m_cancel->cancel(UploadCancelReason::user);
}

// A finished, duplicate or error state does not count as active, so a new upload may start over it
// without a cancel first.
bool UploadNotifier::hasActiveUpload() const
{
    if (!m_state)
        return false;
    const UploadPhase phase = m_state->phase;
    return phase == UploadPhase::initializing || phase == UploadPhase::uploading || phase == UploadPhase::completing;
}

void UploadNotifier::setState(std::optional<UploadState> state)
{
    // Progress reports that change nothing stop here, so listeners are signalled only for a real
    // difference.
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

QCoro::Task<void> UploadNotifier::startUpload(QString file, std::optional<QString> title,
    std::optional<QString> mediaJobId, bool isRecording, std::optional<QString> pendingRecordingLocalId)
{
    // This branch comes before the active check: a job's wake is not held back by an in-memory
    // upload that is still sending.
    if (mediaJobId) {
        // The ledger holds everything about this file; the coordinator does the work.
        m_source = { pendingRecordingLocalId, mediaJobId };
        setState(std::nullopt);
        // Without a session, or without a way to ask for one, the coordinator is woken with an
        // empty user id.
        const QString userId = m_parts.sessionUserId ? m_parts.sessionUserId().value_or(QString()) : QString();
        QCoro::Task<void> waking = m_parts.coordinator.wake(userId);
        co_await std::move(waking);
        co_return;
    }
    // Tested before the diagnostic and the source are written, so a dropped call leaves both as
    // the running upload set them.
    if (hasActiveUpload())
        co_return;
    async::spawn(m_parts.diagnostics.record(QStringLiteral("upload_legacy_path_taken"), sourceKindOf(isRecording),
                     QStringLiteral("legacy_no_media_job")),
        uploadNotifierTag);
    // Must be set before the next call, which reads the recording id from it.
    m_source = { pendingRecordingLocalId, std::nullopt };
    QCoro::Task<void> running = performUploadFromFile(std::move(file), isRecording, std::move(title));
    co_await std::move(running);
}

QCoro::Task<void> UploadNotifier::performUploadFromFile(QString file, bool isRecording, std::optional<QString> title)
{
    if (hasActiveUpload())
        co_return;
    // Both a later run and cancel() raise the counter, so a run that holds 3 is out of date as
    // soon as the counter reads 4.
    const int run = ++m_runCounter;
    // The run keeps the recording it was started for: a later start replaces the remembered source, never this.
    const std::optional<QString> pendingRecordingLocalId = m_source.pendingRecordingLocalId;
    // The request and m_cancel get the same token; through it cancel() and the destructor reach
    // the transfer.
    const async::CancelToken cancel;
    m_cancel = cancel;
    setState(initialState());

    // The notifier can be destroyed while the transfer is waiting. The pointer is then null, and
    // it has to be tested before isCurrent, which reads a member.
    QPointer<UploadNotifier> self(this);
    UploadFileRequest request;
    request.cancel = cancel;
    request.filePath = file;
    request.isRecording = isRecording;
    request.title = title;
    request.onProgress = [self, run](const UploadProgress &progress) {
        if (!self || !self->isCurrent(run))
            return;
        // The state may be empty although this run goes on, since a start with a job id clears it;
        // the report then builds on a fresh one.
        const UploadState base = self->m_state.value_or(initialState());
        self->setState(base.copyWith(progress.phase, progress.fraction, progress.uploadedChunks, progress.totalChunks));
    };

    std::optional<UploadOutcome> outcome;
    std::exception_ptr failure;
    try {
        QCoro::Task<UploadOutcome> sending = m_parts.transfer(std::move(request));
        outcome = co_await std::move(sending);
    } catch (...) {
        // Kept instead of handled here, so that one check of the run below covers success and
        // failure alike.
        failure = std::current_exception();
    }
    if (!self || !isCurrent(run))
        co_return;
    if (failure) {
        handleUploadError(failure);
        co_return;
    }
    QCoro::Task<void> handling
        = handleUploadResult(std::move(*outcome), std::move(file), isRecording, run, pendingRecordingLocalId);
    co_await std::move(handling);
}

// The tests run from the least complete ending to the full one: duplicate, not confirmed, task in
// a bad status, then success. The first three return before any local file or pending recording is
// touched, so the device keeps its copy.
QCoro::Task<void> UploadNotifier::handleUploadResult(
    UploadOutcome outcome, QString file, bool isRecording, int run, std::optional<QString> pendingRecordingLocalId)
{
    if (!isCurrent(run))
        co_return;
    if (outcome.duplicate) {
        UploadState state = finishedState(UploadPhase::duplicateFound, 0);
        state.existingTaskId = outcome.existingTaskId;
        setState(state);
        co_return;
    }
    const std::optional<QString> &taskId = outcome.taskId;
    // Progress is 1 because the transfer itself has ended; only the server's confirmation is open.
    // The task id may be empty here.
    if (!taskId || !outcome.committed) {
        UploadState state = finishedState(UploadPhase::error, 1);
        state.message = kNotConfirmed;
        state.taskId = taskId;
        setState(state);
        co_return;
    }
    // A committed answer can still carry "failed", because the committed test accepts that status
    // for a task. With task id "42" and status "failed" the state becomes an error that keeps
    // "42".
    if (outcome.status == QLatin1String("failed") || outcome.status == QLatin1String("finalizing")) {
        UploadState state = finishedState(UploadPhase::error, 1);
        state.message = kHandoverFailed;
        state.taskId = taskId;
        setState(state);
        co_return;
    }

    QPointer<UploadNotifier> self(this);
    // Only the transfer names this path, for audio it extracted itself; the guard keeps even that in our folders.
    const std::optional<QString> extracted = outcome.localAudioPath;
    // A failed save does not fail the upload: it only keeps the recording and its file in place,
    // and the state still ends as done.
    bool kept = false;
    try {
        QCoro::Task<bool> saving = m_parts.audio.save(extracted.value_or(file), *taskId);
        kept = co_await std::move(saving);
    } catch (...) {
        kept = false;
    }
    if (!self || !isCurrent(run))
        co_return;
    // The extracted audio goes whether or not it was kept, as the file it came from is still there
    // when the save failed.
    if (extracted)
        m_parts.folders.deleteFileBestEffort(*extracted);

    // A recording whose audio was not kept stays listed: its sidecar is what spares the local copy from the sweep
    // of old recordings, and that copy is all the device holds of it.
    if (kept && pendingRecordingLocalId && m_parts.removePendingRecording) {
        try {
            m_parts.removePendingRecording(*pendingRecordingLocalId);
        } catch (...) {
            // The upload itself succeeded; a recording still listed can be settled by the user.
            async::reportError(uploadNotifierTag, async::describeFailure(std::current_exception()));
        }
    }
    // The uploaded file is the only copy until the lecture store holds its audio.
    if (kept && (isRecording || extracted))
        m_parts.folders.deleteOwnedLocalCopy(file);

    // The handed-in callback has run since the last check and could have cancelled or started
    // something.
    if (!isCurrent(run))
        co_return;
    // A start with a job id replaces the source without raising the run counter, so the source is
    // cleared only if it still names this run's recording.
    if (!m_source.mediaJobId && m_source.pendingRecordingLocalId == pendingRecordingLocalId)
        m_source = {};
    async::spawn(m_parts.diagnostics.record(UploadDiagnosticEvent { .eventName = QStringLiteral("upload_completed"),
                     .sourceKind = sourceKindOf(isRecording),
                     .usedIndexedDbLease = false,
                     .result = QStringLiteral("completed") }),
        uploadNotifierTag);
    UploadState state = finishedState(UploadPhase::done, 1);
    state.taskId = taskId;
    setState(state);
}

void UploadNotifier::handleUploadError(const std::exception_ptr &error)
{
    // A cancelled request is no error to show, so the state is cleared instead.
    if (isCancelledRequest(error)) {
        setState(std::nullopt);
        return;
    }
    // The progress stays where sending stopped: a failure at 0.4 is shown at 0.4.
    UploadState state = finishedState(UploadPhase::error, m_state ? m_state->progress : 0);
    state.message = formatUploadFailure(error);
    setState(state);
}

void UploadNotifier::cancel()
{
    // Raised before the token is cancelled, so whatever the cancellation sets off at once already
    // finds its run out of date.
    ++m_runCounter;
    if (m_cancel)
        m_cancel->cancel(UploadCancelReason::user);
    m_cancel.reset();
    m_source = {};
    setState(std::nullopt);
}

void UploadNotifier::releaseLocalUploadMemory(const QString &mediaJobId)
{
    // A remembered upload without a job id passes this test too, so the ended state of an older
    // recording is also cleared. A run still sending is not harmed by the emptied source, as it
    // holds its own copy of the recording id.
    if (m_source.mediaJobId && *m_source.mediaJobId != mediaJobId)
        return;
    m_source = {};
    if (!hasActiveUpload())
        setState(std::nullopt);
}

// The default factory only throws, so a container must install a real notifier before anything
// reads this provider.
const state::Provider<UploadNotifier> uploadProvider { QStringLiteral("upload"), state::Lifetime::KeepAlive,
    [](state::Ref &) -> UploadNotifier * {
        throw std::logic_error("the upload notifier is not installed in this container");
    } };

} // namespace tavoni
