/*
 * Handles the dashboard cards of uploads that still live on the device. A tap looks up the card's
 * job in the upload ledger, settles a duplicate first, and then follows the reason the job waits
 * for: storage, consent, sign-in, a new file, or a name for a recovered recording. Paths that end
 * in sending first bring the job into a sendable state and then hand file and title to the upload
 * notifier. Cards without a job belong to the older recording store and take their own branch when
 * sent or deleted. Every step after a wait checks run, screen and dialogs again.
 */
#include "app/views/dashboard/cards/local_upload_item_flows.h"

#include "app/data/media_upload_job_states.h"
#include "app/models/lecture_kind_labels.h"
#include "app/navigation/app_routes.h"
#include "app/providers/current_lecture_id.h"
#include "app/providers/folder_list_provider.h"
#include "app/providers/lecture_list_provider.h"
#include "app/services/book/book_file_rules.h"
#include "app/services/book/book_services.h"
#include "app/services/upload/media_file_replacement.h"
#include "app/services/upload/media_intake.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/pending_recording_service.h"
#include "app/services/upload/upload_attempt_recovery.h"
#include "app/services/upload/upload_discard_flow.h"
#include "app/services/upload/upload_ledger_queries.h"
#include "app/services/upload/upload_notifier.h"
#include "app/services/upload/upload_services.h"
#include "app/shell/error_presenter.h"
#include "app/views/dashboard/actions/ai_consent_prompts.h"
#include "app/views/dashboard/actions/lecture_refresh.h"
#include "app/views/dashboard/cards/duplicate_media_decision.h"
#include "app/views/dashboard/cards/lecture_title_dialog.h"
#include "app/views/dashboard/cards/upload_sign_in.h"
#include "app/views/dashboard/new/media_file_pick.h"
#include "app/views/root/logout_flow.h"
#include "app/widgets/file_picker.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace tavoni {

namespace {

using Reason = MediaJobActionRequiredReason;
using Job = MediaUploadJobEntity;

const QString localUploadItemFlowsTag = QStringLiteral("[LocalUploadItems] ");
const QString fileMissingMessage = QStringLiteral("녹음 파일을 찾지 못했어요.");
const QString storageMessage = QStringLiteral("기기 저장공간을 비우면 자동으로 이어서 올려요.");
const QString sessionCheckMessage = QStringLiteral("로그인 상태를 확인하지 못했어요. 잠시 후 다시 시도해 주세요.");
const QString tooShortMessage
    = QStringLiteral("녹음이 너무 짧아요. 30초 이상만 정리할 수 있어요. 이 녹음은 삭제해 주세요.");
const QString replaceFailedMessage
    = QStringLiteral("파일을 안전하게 준비하지 못했어요. 저장 공간과 파일 상태를 확인해 주세요.");
const QString notDiscardableMessage = QStringLiteral("업로드가 이미 다시 시작돼 취소하지 못했어요.");
// Below this a recovered recording cannot be tidied up; 0 s means no length was recorded, which is not refused.
constexpr qint64 shortestRecoveredSeconds = 30;

// Card ids may carry a prefix that the ledger does not use: "pending:abc" gives "abc", and "abc"
// comes back unchanged.
QString pendingLocalId(const QString &cardId)
{
    static const QString prefix = QStringLiteral("pending:");
    return cardId.startsWith(prefix) ? cardId.mid(prefix.size()) : cardId;
}

bool fileExistsAt(const QString &path)
{
    // A directory at the path does not count, only a file.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// None means that there is no job, which differs from Reason::None on an existing job; comparisons
// with a reason rely on this.
std::optional<Reason> reasonOf(const std::optional<Job> &job)
{
    if (!job)
        return std::nullopt;
    return readActionRequiredReason(job->actionRequiredReason.value());
}

bool isAppRecording(const Job &job)
{
    return readSourceKind(job.sourceKind.value()) == MediaJobSourceKind::AppRecording;
}

// The run is dereferenced unchecked, so callers must have checked it since their last wait.
template<class T> T *service(const QPointer<state::Container> &run, const state::ServiceProvider<T> &provider)
{
    return run->read(provider)->get();
}

/// The signed-in user, none while nobody (or an empty id) is signed in.
std::optional<QString> signedInUser(const QPointer<state::Container> &run)
{
    if (!run)
        return std::nullopt;
    const std::optional<QString> user = service(run, sessionExitProvider)->signedInUserId();
    if (!user || user->isEmpty())
        return std::nullopt;
    return user;
}

void wakeUploads(const QPointer<state::Container> &run, const QString &userId)
{
    // Not awaited: the uploads go on independently of the flow that woke them, and a failure is
    // logged under the tag.
    async::spawn(service(run, uploadCoordinatorProvider)->wake(userId), localUploadItemFlowsTag);
}

/// What a hand-over gives the upload notifier: a job's file wakes the upload runner, a recording without a job is
/// sent by the notifier itself.
struct HandOver
{
    QString file;
    QString title;
    std::optional<QString> mediaJobId;
    bool isRecording = false;
    // Set only for a recording without a job; the hand-over that fills both ids sets exactly one
    // of them.
    std::optional<QString> pendingRecordingLocalId;
};

void handOver(const QPointer<state::Container> &run, HandOver upload)
{
    async::spawn(run->read(uploadProvider)
                     ->startUpload(upload.file, upload.title, upload.mediaJobId, upload.isRecording,
                         upload.pendingRecordingLocalId),
        localUploadItemFlowsTag);
}

// Takes its arguments by value because the coroutine outlives the call that creates it. A closed
// screen answers false, which keeps the upload.
QCoro::Task<bool> confirmDiscard(DashboardScope scope, Job job)
{
    if (!scope.mounted() || !scope.dialogs)
        co_return false;
    const MediaJobSourceKind kind = readSourceKind(job.sourceKind.value());
    // App and web recordings get the warning that the recorded file is deleted; for any other
    // source the text says that the original on the computer stays.
    const bool recording = kind == MediaJobSourceKind::AppRecording || kind == MediaJobSourceKind::WebRecording;
    // A job waiting for a new file uploads nothing until it gets one: keeping it must not promise that it goes on.
    const std::optional<Reason> reason = reasonOf(job);
    const bool waitsForFile
        = reason == Reason::FileMissing || reason == Reason::FileInvalid || reason == Reason::ReselectRequired;
    const QString keep = waitsForFile ? QStringLiteral("닫기") : QStringLiteral("계속 올리기");
    // Two different labels: one of the buttons deletes the upload for good.
    QCoro::Task<bool> asked = recording
        ? scope.dialogs->danger(QStringLiteral("이 녹음 업로드를 취소할까요?"),
            QStringLiteral("Tavoni에서 녹음한 파일이 삭제됩니다. 이 작업은 되돌릴 수 없습니다."),
            QStringLiteral("업로드 취소"), keep)
        : scope.dialogs->danger(QStringLiteral("이 업로드를 취소할까요?"),
            QStringLiteral("컴퓨터의 원본 음성 파일은 삭제되지 않습니다."), QStringLiteral("업로드 취소"), keep);
    co_return co_await std::move(asked);
}

/// Names a recording saved from a crash as the recording screen would have: a title and the folder, which starts
/// on the one the job holds.
QCoro::Task<std::optional<LectureSaveResult>> saveRecoveredRecording(
    ScreenDialogs &dialogs, QString title, std::optional<QString> folderId)
{
    // False selects the wording for a lecture that is not a book.
    const LectureKindLabels labels(false);
    LectureSaveDialogOptions options;
    options.dialogTitle = labels.titleDialogTitle();
    options.fieldHint = labels.titleDialogHint();
    options.confirmLabel = QStringLiteral("업로드 시작");
    options.initialTitle = std::move(title);
    options.initialFolderId = std::move(folderId);
    QCoro::Task<std::optional<LectureSaveResult>> asking = dialogs.saveLecture(std::move(options));
    co_return co_await std::move(asking);
}

/// The consent retry's action: resumes the job, then wakes the uploads, as long as the dashboard and the user who
/// consented are still there.
QCoro::Task<void> resumeAfterConsent(
    QPointer<state::Container> run, DashboardScope scope, QString localId, QString userId)
{
    // The button may be pressed long after the consent was given. With nobody signed in the user
    // is none, which also differs from the stored id, so a sign-out stops here too.
    if (!run || !scope.mounted() || signedInUser(run) != userId)
        co_return;
    QCoro::Task<bool> resume = service(run, uploadAttemptRecoveryProvider)
                                   ->resumeActionRequiredUpload(Reason::AiConsentRequired, localId, userId);
    // The result is not looked at: the wake below follows whether or not the job could be resumed.
    co_await std::move(resume);
    if (!run || !scope.mounted() || signedInUser(run) != userId)
        co_return;
    wakeUploads(run, userId);
}

} // namespace

LocalUploadItemFlows::LocalUploadItemFlows(QPointer<state::Container> run)
    : m_run(std::move(run))
{
}

// The mounted check comes before the dialogs pointer is looked at, since that pointer is valid
// only while the screen is. Callers repeat this after each wait before they touch the run or the
// screen.
bool LocalUploadItemFlows::alive(const DashboardScope &scope) const
{
    return m_run && scope.mounted() && scope.dialogs;
}

void LocalUploadItemFlows::tell(const DashboardScope &scope, const QString &message) const
{
    // Does nothing once the screen is gone, so callers can report without a check of their own.
    if (alive(scope))
        ErrorPresenter::show(scope.dialogs->context(), message);
}

// Storage, consent and a new file each end the flow in their own branch. A renewed sign-in, a
// recovered recording of sufficient length and a job without such a reason go on to the file
// check, the title and the hand-over.
QCoro::Task<void> LocalUploadItemFlows::openPendingRecording(Lecture card, DashboardScope scope)
{
    if (!alive(scope))
        co_return;
    const QString localPath = card.localPath.value_or(QString());
    const QString localId = pendingLocalId(card.id);
    // None here marks a recording of the older store, which later decides how it is removed and
    // how it is handed over.
    const std::optional<Job> job = service(m_run, uploadLedgerQueriesProvider)->getByMediaJobId(localId);

    QCoro::Task<bool> duplicate = maybeHandleDuplicateMediaJob(card, localId, job, localPath, scope);
    // Must come before the other reasons: a false answer is given without having asked anything,
    // so the job read above still holds.
    const bool handled = co_await std::move(duplicate);
    if (handled || !alive(scope))
        co_return;

    const std::optional<Reason> reason = reasonOf(job);
    if (job && reason == Reason::StorageRequired) {
        const std::optional<QString> user = signedInUser(m_run);
        // Requeueing needs both a file still on the device and a signed-in user; otherwise the
        // list is only refreshed. The storage message is shown either way.
        if (job->localState.value() == MediaJobLocalState::available && user) {
            // The requeue is limited to this card's job and passes no figure for the free space.
            service(m_run, mediaUploadJobRecoveryTransitionsProvider)
                ->requeueStorageRequired(
                    *user, StorageRequeue { .freeBytes = std::nullopt, .onlyMediaJobId = localId });
            wakeUploads(m_run, *user);
        } else {
            requestLectureRefresh(m_run, localUploadItemFlowsTag);
        }
        tell(scope, storageMessage);
        co_return;
    }
    // The flow ends here even after consent; sending starts from the button that the recovery
    // shows.
    if (reason == Reason::AiConsentRequired) {
        QCoro::Task<void> consent = recoverAiConsent(localId, scope);
        co_await std::move(consent);
        co_return;
    }
    if (reason == Reason::AuthRequired) {
        QCoro::Task<bool> refresh = service(m_run, uploadSignInProvider)->refreshSessionForUpload();
        const bool refreshed = co_await std::move(refresh);
        if (!alive(scope))
            co_return;
        // When the failed refresh left the user signed out, no message is added here; the session
        // message is for a user who is still signed in.
        if (!refreshed) {
            if (service(m_run, uploadSignInProvider)->isSignedIn())
                tell(scope, sessionCheckMessage);
            co_return;
        }
        // The job leaves its sign-in reason before the title is asked, and the flow then goes on
        // like an ordinary send.
        service(m_run, mediaUploadJobRecoveryTransitionsProvider)->retryAsNewProcessing(localId);
    } else if (job
        && (reason == Reason::FileMissing || reason == Reason::FileInvalid || reason == Reason::ReselectRequired)) {
        QCoro::Task<void> reselect = reselectMediaJobFile(card, *job, scope);
        co_await std::move(reselect);
        // Durations of 1 to 29 seconds are refused; 30 passes, and so does 0.
        co_return;
    } else if (reason == Reason::RecoveredRecording && card.durationSeconds > 0
        && card.durationSeconds < shortestRecoveredSeconds) {
        tell(scope, tooShortMessage);
        co_return;
    }

    // Checked after the reselect branch, because a job known to miss its file should get the
    // picker and not end with this message.
    if (!fileExistsAt(localPath)) {
        // A recording of the older store whose file is gone can never be sent: its record goes too.
        if (!job)
            service(m_run, pendingRecordingServiceProvider)->remove(localId);
        requestLectureRefresh(m_run, localUploadItemFlowsTag);
        tell(scope, fileMissingMessage);
        co_return;
    }

    std::optional<QString> title;
    // The outer level tells whether a folder was asked for at all, the inner one whether one was
    // chosen: "no folder" picked in the dialog differs from never having been asked.
    std::optional<std::optional<QString>> folderId;
    if (job && reason == Reason::RecoveredRecording) {
        QCoro::Task<std::optional<LectureSaveResult>> ask
            = saveRecoveredRecording(*scope.dialogs, card.title, job->pendingFolderId);
        const std::optional<LectureSaveResult> saved = co_await std::move(ask);
        if (saved) {
            title = saved->title;
            folderId = saved->folderId;
        }
    } else {
        QCoro::Task<std::optional<QString>> ask
            = showLectureTitleDialog(*scope.dialogs, card.title, LectureKindLabels(card.isBook()));
        title = co_await std::move(ask);
    }
    // A cancelled dialog leaves the title unset and ends the flow before the hand-over.
    if (!title || !alive(scope))
        co_return;
    if (job) {
        MediaUploadJobRecoveryTransitions *transitions = service(m_run, mediaUploadJobRecoveryTransitionsProvider);
        // State and reason come from the job as read at the tap. After a renewed sign-in the
        // reason is still AuthRequired here, so the second branch does not requeue the job again.
        const MediaJobUploadState state = readUploadState(job->uploadState.value());
        if (state == MediaJobUploadState::TransientFailed) {
            // A passing failure keeps its processing and is merely resumed now, with the new
            // title.
            transitions->resumeTransientNow(localId, title);
        } else if (state == MediaJobUploadState::ActionRequired
            && (reason == Reason::None || reason == Reason::RecoveredRecording || reason == Reason::UserCancelled)) {
            transitions->retryAsNewProcessing(
                localId, RetryAsNewProcessing { .title = title, .pendingFolderId = folderId });
        }
    }
    // With a job, its id goes along and the source decides whether it is a recording. Without one,
    // it counts as a recording and is identified by its local id.
    handOver(m_run,
        HandOver { .file = localPath,
            .title = *title,
            .mediaJobId = job ? std::optional<QString>(job->mediaJobId.value()) : std::nullopt,
            .isRecording = !job || isAppRecording(*job),
            .pendingRecordingLocalId = job ? std::nullopt : std::optional<QString>(localId) });
}

// True means that the tap is dealt with, also when the dialog was dismissed or the file is gone;
// false means that there is no duplicate to decide and the caller goes on.
QCoro::Task<bool> LocalUploadItemFlows::maybeHandleDuplicateMediaJob(
    Lecture card, QString localId, std::optional<Job> job, QString localPath, DashboardScope scope)
{
    // Without a job the reason is none, which already differs, so the job is not dereferenced. A
    // duplicate without a known existing lecture is left to the caller, as there is nothing to
    // open.
    if (reasonOf(job) != Reason::DuplicateDecision || !job->duplicateExistingTaskId
        || job->duplicateExistingTaskId->isEmpty())
        co_return false;
    const QString existingId = *job->duplicateExistingTaskId;
    const DuplicateFolders folders = duplicateFoldersOf(m_run->read(lectureListProvider)->lectures(),
        m_run->read(folderListProvider)->folders(), existingId, job->pendingFolderId);
    QCoro::Task<std::optional<DuplicateMediaDecision>> ask
        = askDuplicateMediaDecision(*scope.dialogs, duplicateLectureDialogBody(folders));
    const std::optional<DuplicateMediaDecision> decision = co_await std::move(ask);
    // No decision leaves the job waiting, so the next tap asks again.
    if (!decision || !alive(scope))
        co_return true;

    if (*decision == DuplicateMediaDecision::openExisting) {
        // The notifier lets go of the upload before its job is discarded from the ledger.
        m_run->read(uploadProvider)->releaseLocalUploadMemory(localId);
        service(m_run, mediaUploadJobDeletionsProvider)->discard(localId);
        requestLectureRefresh(m_run, localUploadItemFlowsTag);
        // The current lecture is set before the page is pushed, so it is already in place when the
        // detail page opens.
        m_run->read(currentLectureIdProvider)->set(existingId);
        if (scope.router)
            scope.router->pushPage(detailLocation(existingId));
        co_return true;
    }

    // Only processing anew needs the local file; opening the existing lecture works without it and
    // was handled above.
    if (!fileExistsAt(localPath)) {
        tell(scope, fileMissingMessage);
        co_return true;
    }
    // A title of blanks counts as none: "  " trims to empty and the card's title is offered
    // instead.
    const QString storedTitle = job->title.value_or(QString()).trimmed();
    QCoro::Task<std::optional<QString>> named = showLectureTitleDialog(
        *scope.dialogs, storedTitle.isEmpty() ? card.title : storedTitle, LectureKindLabels(card.isBook()));
    const std::optional<QString> title = co_await std::move(named);
    if (!title || !alive(scope))
        co_return true;
    // The forced reprocessing is recorded before the hand-over, so the upload does not start on a
    // job that still waits for the duplicate decision.
    service(m_run, mediaUploadJobRecoveryTransitionsProvider)
        ->retryAsNewProcessing(localId, RetryAsNewProcessing { .forceReprocess = true, .title = title });
    requestLectureRefresh(m_run, localUploadItemFlowsTag);
    handOver(m_run,
        HandOver { .file = localPath, .title = *title, .mediaJobId = localId, .isRecording = isAppRecording(*job) });
    co_return true;
}

QCoro::Task<void> LocalUploadItemFlows::recoverAiConsent(QString localId, DashboardScope scope)
{
    // Remembered before the dialog, so that the retry offered below belongs to the user who was
    // asked.
    const std::optional<QString> user = signedInUser(m_run);
    QCoro::Task<bool> recovery = openAiConsentRecovery(scope.dialogs, m_run);
    const bool consented = co_await std::move(recovery);
    if (!consented || !alive(scope) || !user || signedInUser(m_run) != user)
        co_return;
    // Consent alone sends nothing; the user starts the upload with the button. The action holds
    // copies of run, scope and ids because it runs after this coroutine has ended.
    ErrorPresenter::show(scope.dialogs->context(), QStringLiteral("동의 후 다시 시도할 수 있어요."),
        QStringLiteral("다시 시도"), [run = m_run, scope, localId, userId = *user] {
            async::spawn(resumeAfterConsent(run, scope, localId, userId), localUploadItemFlowsTag);
        });
}

QCoro::Task<void> LocalUploadItemFlows::reselectMediaJobFile(Lecture card, Job job, DashboardScope scope)
{
    // The job, not the card, decides between the PDF and the media picker, since the new file must
    // fit the job it goes into.
    if (isBookJob(job)) {
        QCoro::Task<void> book = reselectBookJobFile(card, job, scope);
        co_await std::move(book);
        co_return;
    }
    QCoro::Task<std::optional<PickedFile>> pick = pickMediaFile(scope, QStringLiteral("파일 다시 선택"), false);
    const std::optional<PickedFile> picked = co_await std::move(pick);
    // Cancelling the picker or the title leaves the job untouched and still waiting for a file.
    if (!picked || !alive(scope))
        co_return;
    QCoro::Task<std::optional<QString>> ask
        = showLectureTitleDialog(*scope.dialogs, card.title, LectureKindLabels(card.isBook()));
    const std::optional<QString> title = co_await std::move(ask);
    if (!title || !alive(scope))
        co_return;
    // No page count is passed, as that belongs to PDFs.
    QCoro::Task<void> replace
        = replaceAndHandOver(job.mediaJobId.value(), picked->name, picked->path, *title, std::nullopt, scope);
    co_await std::move(replace);
}

QCoro::Task<void> LocalUploadItemFlows::reselectBookJobFile(Lecture card, Job job, DashboardScope scope)
{
    QCoro::Task<std::optional<PickedPdf>> pick
        = service(m_run, bookServicesProvider)->pickPdfForImport(scope.dialogs->context());
    const std::optional<PickedPdf> pdf = co_await std::move(pick);
    if (!pdf || !alive(scope))
        co_return;
    // The labels are fixed to the book wording, because only book jobs come here.
    QCoro::Task<std::optional<QString>> ask
        = showLectureTitleDialog(*scope.dialogs, card.title, LectureKindLabels(true));
    const std::optional<QString> title = co_await std::move(ask);
    if (!title || !alive(scope))
        co_return;
    QCoro::Task<void> replace
        = replaceAndHandOver(job.mediaJobId.value(), pdf->name, pdf->path, *title, pdf->pageCount, scope);
    co_await std::move(replace);
}

// Shared end of both reselect flows: puts the picked file into the existing job and hands it over,
// or tells why it could not be prepared.
QCoro::Task<void> LocalUploadItemFlows::replaceAndHandOver(QString mediaJobId, QString fileName, QString sourcePath,
    QString title, std::optional<std::int64_t> pageCount, DashboardScope scope)
{
    std::optional<Job> replaced;
    QString failure;
    try {
        // Thrown inside the try so that a pick without a local path ends in the same log line and
        // message as a failed replacement.
        if (sourcePath.isEmpty())
            throw std::invalid_argument("the picked file has no local path");
        QCoro::Task<Job> replacing = service(m_run, mediaFileReplacementProvider)
                                         ->replaceExternalFile(mediaJobId, fileName, sourcePath, title, pageCount);
        replaced = co_await std::move(replacing);
    } catch (const std::exception &error) {
        log::write(localUploadItemFlowsTag + QStringLiteral("파일 교체 실패: ") + QString::fromUtf8(error.what()));
        // The message is worded here, while the exception is at hand, and shown only after the
        // screen has been checked.
        failure = intakeFailureMessage(error, replaceFailedMessage, MediaIntakeKind::ExternalFile);
    }
    if (!alive(scope))
        co_return;
    if (!replaced) {
        tell(scope, failure);
        co_return;
    }
    // The path comes from the updated job and not from the picker, so the upload reads the file
    // that the ledger now names.
    handOver(m_run,
        HandOver { .file = replaced->localPath.value(), .title = title, .mediaJobId = replaced->mediaJobId.value() });
}

QCoro::Task<void> LocalUploadItemFlows::discardFailedUpload(Lecture card, DashboardScope scope)
{
    if (!alive(scope))
        co_return;
    // The discard flow asks through this callback with the job it is about to discard. The scope
    // is copied in, since the question is opened from within that flow.
    const UploadDiscardFlow::Confirm confirm = [scope](Job job) { return confirmDiscard(scope, std::move(job)); };
    QCoro::Task<UploadDiscardOutcome> discarding
        = service(m_run, uploadDiscardFlowProvider)->discardFailedUploadAfterConfirm(confirm, pendingLocalId(card.id));
    const UploadDiscardOutcome outcome = co_await std::move(discarding);
    // Other outcomes show nothing here; this one tells the user that the upload could not be
    // cancelled.
    if (outcome == UploadDiscardOutcome::NotDiscardable)
        tell(scope, notDiscardableMessage);
}

QCoro::Task<void> LocalUploadItemFlows::deleteRecoveredRecording(Lecture card, DashboardScope scope)
{
    if (!alive(scope))
        co_return;
    QCoro::Task<bool> ask = scope.dialogs->danger(QStringLiteral("이 녹음을 삭제할까요?"),
        QStringLiteral("서버에 올라가지 않은 녹음이라 삭제하면 복원할 수 없어요."), QStringLiteral("삭제"));
    const bool confirmed = co_await std::move(ask);
    if (!confirmed || !alive(scope))
        co_return;
    const QString localId = pendingLocalId(card.id);
    // The ledger is asked after the confirmation, so the branch follows the state at that moment:
    // with a job its entry is discarded, without one the record in the older store.
    if (service(m_run, uploadLedgerQueriesProvider)->getByMediaJobId(localId))
        service(m_run, mediaUploadJobDeletionsProvider)->discard(localId);
    else
        service(m_run, pendingRecordingServiceProvider)->discard(localId);
    if (alive(scope))
        ErrorPresenter::showSuccess(scope.dialogs->context(), QStringLiteral("녹음을 삭제했어요."));
}

} // namespace tavoni
