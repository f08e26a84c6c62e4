/*
 * Carries out what a user can do with a failed or queued lecture: process it again, send its file
 * again, or cancel it. The failure action picks the path, and a re-upload tries the device's own
 * copy first and falls back to the new-lecture flows only when that copy is not usable. Each path
 * asks first, checks the screen and the run again after the wait, and then changes the server or
 * the upload ledger. Request failures are caught as exception pointers, so the helpers here can
 * log them, read their status and word the message for the user.
 */
#include "app/views/dashboard/cards/failed_lecture_flows.h"

#include "app/core/ai_consent_required.h"
#include "app/core/request_error_mapping.h"
#include "app/data/media_upload_job_states.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/result_data_service.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/media_upload_job_rules.h"
#include "app/services/upload/upload_ledger_error.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/services/upload/upload_services.h"
#include "app/shell/error_presenter.h"
#include "app/views/dashboard/actions/ai_consent_prompts.h"
#include "app/views/dashboard/actions/lecture_refresh.h"
#include "app/views/root/logout_flow.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/http/request_failure.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

#include <QFileInfo>

namespace tavoni {

namespace {

const QString failedLectureFlowsTag = QStringLiteral("[FailedLecture] ");

const QString alreadyReuploading = QStringLiteral("이미 다시 올리고 있어요.");

// The returned pointer points into the caught exception, so it may be used only while that
// exception is alive. A request failure is found either directly or as the cause inside an
// AppException.
const http::RequestFailure *requestFailureIn(const std::exception &failure)
{
    if (const auto *request = dynamic_cast<const http::RequestFailure *>(&failure))
        return request;
    if (const auto *app = dynamic_cast<const AppException *>(&failure))
        return &app->cause();
    return nullptr;
}

/// The HTTP status a failed request was answered with; 0 for a failure without an answer or not of a request.
int answeredStatus(const std::exception_ptr &failure)
{
    // Rethrowing is how the type behind an exception pointer is recovered; nothing leaves this
    // function, as the last handler takes whatever is not a std::exception.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &caught) {
        const http::RequestFailure *request = requestFailureIn(caught);
        return request && request->hasResponse() ? request->status() : 0;
    } catch (...) {
        return 0;
    }
}

/// For the log: kind, status, method and path of a request failure, never its headers or body.
QString describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &caught) {
        if (const http::RequestFailure *request = requestFailureIn(caught))
            return request->toString();
        return QString::fromUtf8(caught.what());
    } catch (...) {
        return async::describeFailure(failure);
    }
}

QString retryErrorMessage(const std::exception_ptr &failure)
{
    // A message sent by the server wins; the fixed text stands in when the failure carries none.
    return serverMessageOf(failure).value_or(QStringLiteral("다시 정리하지 못했어요. 잠시 후 다시 시도해주세요."));
}

QString cancelQueuedTaskErrorMessage(const std::exception_ptr &failure)
{
    return serverMessageOf(failure).value_or(QStringLiteral("취소하지 못했어요. 잠시 후 다시 시도해주세요."));
}

void showSuccess(const DashboardScope &scope, const QString &message)
{
    // The mounted check is made here because callers report after a wait, and the dialogs pointer
    // is valid only while the screen is there.
    if (scope.mounted())
        ErrorPresenter::showSuccess(scope.dialogs->context(), message);
}

void showError(const DashboardScope &scope, const QString &message)
{
    if (scope.mounted())
        ErrorPresenter::show(scope.dialogs->context(), message);
}

/// The "'title'을(를) …" body of the confirmations.
QString quotedTitle(const Lecture &lecture, const QString &rest)
{
    return QStringLiteral("'") + lecture.title + QStringLiteral("'") + rest;
}

bool hasUsableCopy(const std::optional<MediaUploadJobEntity> &job)
{
    // A path in the ledger is not enough: the file must still exist on disk, and the job must not
    // be on its way to deletion.
    return job && !job->localPath.value().isEmpty() && QFileInfo::exists(job->localPath.value())
        && job->deletionState.value() == MediaJobDeletionState::none;
}

/// Moves the failed lecture to the trash and deletes it there, so the list does not show it beside the new upload;
/// the first failure ends the clean-up, the new upload goes on regardless.
QCoro::Task<void> discardFailedLecture(QPointer<LectureRepository> lectures, QString lectureId)
{
    // Every failure ends in the handler below, so awaiting this clean-up cannot stop the re-upload
    // that follows it.
    try {
        if (!lectures)
            co_return;
        QCoro::Task<void> trash = lectures->moveToTrash(lectureId);
        co_await std::move(trash);
        // The repository may have gone during the first request; the lecture then stays in the
        // trash.
        if (!lectures)
            co_return;
        QCoro::Task<void> purge = lectures->purgeFromTrash(lectureId);
        co_await std::move(purge);
    } catch (...) {
        log::write(
            failedLectureFlowsTag + QStringLiteral("실패한 강의 정리 건너뜀: ") + describe(std::current_exception()));
    }
}

} // namespace

FailedLectureFlows::FailedLectureFlows(QPointer<state::Container> run, DashboardActions &starts)
    : m_run(std::move(run))
    , m_starts(starts)
{
}

QCoro::Task<void> FailedLectureFlows::runFailureAction(Lecture lecture, DashboardScope scope)
{
    if (!scope.mounted())
        co_return;
    if (!lecture.failureAction) {
        // The refresh is started without waiting for it, so the question opens at once.
        requestLectureRefresh(m_run, failedLectureFlowsTag);
        QCoro::Task<void> retry = handleFailedLectureRetry(lecture, scope);
        co_await std::move(retry);
        co_return;
    }
    if (*lecture.failureAction == QLatin1String("retry")) {
        QCoro::Task<void> retry = handleFailedLectureRetry(lecture, scope);
        co_await std::move(retry);
        co_return;
    }
    if (*lecture.failureAction != QLatin1String("reupload"))
        co_return;
    // A video link has no file to send again, so the link is asked for anew and the ledger is not
    // consulted.
    if (lecture.isYoutube()) {
        QCoro::Task<void> link = m_starts.addYoutubeLink(scope);
        co_await std::move(link);
        co_return;
    }
    QCoro::Task<bool> reupload = reuploadFromLocalCopy(lecture, scope);
    const bool dealtWith = co_await std::move(reupload);
    // True also covers a declined question, so saying no does not open a file picker. Only a
    // missing copy, for which nothing was asked, goes on to the picker.
    if (dealtWith || !scope.mounted())
        co_return;
    QCoro::Task<void> pick = lecture.isBook() ? m_starts.uploadPdf(scope) : m_starts.uploadMediaFile(scope);
    co_await std::move(pick);
}

QCoro::Task<void> FailedLectureFlows::handleFailedLectureRetry(Lecture lecture, DashboardScope scope)
{
    if (!scope.mounted())
        co_return;
    QCoro::Task<bool> ask = scope.dialogs->confirm(QStringLiteral("다시 정리할까요?"),
        quotedTitle(lecture, QStringLiteral("을(를) 다시 정리해요.")), QStringLiteral("다시 정리"));
    const bool confirmed = co_await std::move(ask);
    if (!confirmed || !scope.mounted() || !m_run)
        co_return;
    // The failure is kept past the handler so that the mounted check comes first for both
    // outcomes; a closed dashboard gets neither message nor log line.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> retry = m_run->read(lectureRepositoryProvider)->retry(lecture.id);
        co_await std::move(retry);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!scope.mounted())
        co_return;
    if (!failure) {
        showSuccess(scope, QStringLiteral("다시 정리를 시작했어요."));
        co_return;
    }
    log::write(failedLectureFlowsTag + QStringLiteral("다시 정리 실패: ") + describe(failure));
    // Missing consent is something the user can put right, so it gets the notice with the consent
    // button instead of a plain error.
    if (isAiConsentRequired(failure)) {
        showAiConsentRequired(scope.dialogs, m_run);
        co_return;
    }
    showError(scope, retryErrorMessage(failure));
}

QCoro::Task<bool> FailedLectureFlows::reuploadFromLocalCopy(Lecture lecture, DashboardScope scope)
{
    // Answers true although nothing was done, because false would make the caller open a picker.
    if (!m_run)
        co_return true;
    // Read before the question, so the uploads are woken later for the user who started this, not
    // for one who signed in meanwhile.
    const std::optional<QString> userId = m_run->read(sessionExitProvider)->get()->signedInUserId();
    UploadLedgerQueries *ledger = m_run->read(uploadLedgerQueriesProvider)->get();
    const std::optional<MediaUploadJobEntity> job = ledger->getByServerTaskId(lecture.id);
    if (!hasUsableCopy(job))
        co_return false;
    // A live lease means that an upload of this job is under way; asking to send it again would
    // start a second one.
    if (hasLiveUploadLease(*job, m_clock.now())) {
        showSuccess(scope, alreadyReuploading);
        co_return true;
    }
    if (!scope.mounted())
        co_return true;
    QCoro::Task<bool> ask = scope.dialogs->confirm(QStringLiteral("다시 올릴까요?"),
        quotedTitle(lecture, QStringLiteral("을(를) 다시 올려요.")), QStringLiteral("다시 올리기"));
    const bool confirmed = co_await std::move(ask);
    // Once confirmed the re-upload goes on even when the dashboard closed meanwhile; only what it shows needs it.
    if (!confirmed || !m_run)
        co_return true;

    const QString mediaJobId = job->mediaJobId.value();
    // The question may have stayed open for a long time, so the job is read again by its own id
    // and the earlier copy is no longer relied on for its state.
    const std::optional<MediaUploadJobEntity> current
        = m_run->read(uploadLedgerQueriesProvider)->get()->getByMediaJobId(mediaJobId);
    // The job was removed while the question was open; there is nothing to send, and the refresh
    // brings the card up to date.
    if (!current) {
        if (scope.mounted())
            requestLectureRefresh(m_run, failedLectureFlowsTag);
        co_return true;
    }
    // The checks made before the question are repeated on the fresh entry, since a deletion or
    // another upload may have begun in between.
    if (current->deletionState.value() != MediaJobDeletionState::none || hasLiveUploadLease(*current, m_clock.now())) {
        showSuccess(scope, alreadyReuploading);
        co_return true;
    }

    bool requeued = false;
    try {
        requeued = m_run->read(mediaUploadJobRecoveryTransitionsProvider)->get()->retryAsNewProcessing(mediaJobId);
    } catch (const UploadLedgerStateError &raced) {
        // Another run took the job between the two reads: it is being sent already.
        log::write(failedLectureFlowsTag + QStringLiteral("다시 올리기 경합: ") + QString::fromUtf8(raced.what()));
        showSuccess(scope, alreadyReuploading);
        co_return true;
    }
    // Nothing was requeued, so the failed lecture must stay where it is and no upload is woken.
    if (!requeued) {
        if (scope.mounted())
            requestLectureRefresh(m_run, failedLectureFlowsTag);
        co_return true;
    }

    // The failed task may only go once the job has let go of it, or the purge would delete what the job still
    // points at.
    const std::optional<MediaUploadJobEntity> requeuedJob
        = m_run->read(uploadLedgerQueriesProvider)->get()->getByMediaJobId(mediaJobId);
    // A job without a server task also differs: for lecture "t1", none or "t2" allows the
    // clean-up, while "t1" skips it and leaves the failed lecture in place.
    if (requeuedJob && requeuedJob->serverTaskId != lecture.id) {
        QCoro::Task<void> discard = discardFailedLecture(m_run->read(lectureRepositoryProvider), lecture.id);
        co_await std::move(discard);
        if (!m_run)
            co_return true;
    }
    // Woken only after the clean-up, and not awaited, so this flow does not last as long as the
    // upload. With nobody signed in at the start, an empty user id is passed.
    async::spawn(
        m_run->read(uploadCoordinatorProvider)->get()->wake(userId.value_or(QString())), failedLectureFlowsTag);
    // The upload has been started by now; a closed dashboard only skips the refresh and the
    // message.
    if (scope.mounted()) {
        requestLectureRefresh(m_run, failedLectureFlowsTag);
        showSuccess(scope, QStringLiteral("다시 올리고 있어요."));
    }
    co_return true;
}

// Runs ask, cancel, report in that order. Cached results are cleared only after the server
// accepted the cancellation, so a refused one leaves them as they were.
QCoro::Task<void> FailedLectureFlows::cancelQueuedTask(Lecture lecture, DashboardScope scope)
{
    if (!scope.mounted())
        co_return;
    QCoro::Task<bool> ask
        = scope.dialogs->confirm(QStringLiteral("이 강의 정리를 취소할까요?"), QString(), QStringLiteral("확인"));
    const bool confirmed = co_await std::move(ask);
    if (!confirmed || !scope.mounted() || !m_run)
        co_return;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> cancel = m_run->read(lectureRepositoryProvider)->cancelQueued(lecture.id);
        co_await std::move(cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlike the retry, this also needs the run after the request, because the cached results and
    // the refresh are reached through it.
    if (!scope.mounted() || !m_run)
        co_return;
    if (!failure) {
        m_run->read(resultDataServiceProvider)->get()->clearCache(lecture.id);
        showSuccess(scope, QStringLiteral("강의 정리를 취소했어요."));
        co_return;
    }
    log::write(failedLectureFlowsTag + QStringLiteral("정리 취소 실패: ") + describe(failure));
    // Status 400 is taken to mean that processing has begun, so the list is refreshed to replace
    // the queued card. Any other status, and 0 for no answer, gets the general message.
    if (answeredStatus(failure) == 400) {
        showError(scope, QStringLiteral("이미 처리가 시작돼 취소할 수 없어요"));
        requestLectureRefresh(m_run, failedLectureFlowsTag);
        co_return;
    }
    showError(scope, cancelQueuedTaskErrorMessage(failure));
}

} // namespace tavoni
