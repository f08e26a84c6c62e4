/*
 * Takes a file from the dashboard to a running upload, along one path for media and one for PDFs.
 * Each path passes the AI consent gate, has the user pick a file, then asks for a title and
 * folder; a step that is refused or cancelled ends the flow before anything is imported. Both
 * paths meet in importAndHandOver, which imports the file as a stored job and starts the upload
 * from that job. The screen and the container can go away while a step waits, so scope and m_run
 * are tested again between steps.
 */
#include "app/views/dashboard/new/new_lecture_flows.h"

#include "app/models/lecture_kind_labels.h"
#include "app/providers/lecture_list_filter.h"
#include "app/providers/lecture_list_view.h"
#include "app/services/book/book_services.h"
#include "app/services/upload/media_import.h"
#include "app/services/upload/media_intake.h"
#include "app/services/upload/upload_notifier.h"
#include "app/shell/error_presenter.h"
#include "app/views/dashboard/actions/ai_consent_prompts.h"
#include "app/views/dashboard/new/media_file_pick.h"
#include "app/views/dashboard/new/picked_media_check.h"
#include "app/views/dashboard/new/upload_file_names.h"
#include "app/views/root/logout_flow.h"
#include "app/widgets/file_picker.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString newLectureFlowsTag = QStringLiteral("[NewLecture] ");
const QString kPickTitle = QStringLiteral("강의 파일 선택");
const QString kImportFallback
    = QStringLiteral("파일을 안전하게 저장하지 못했어요. 저장 공간을 확인하고 다시 시도해주세요.");

} // namespace

// The QPointer turns null when the container is destroyed, so a test of m_run holds only until the
// next co_await.
NewLectureFlows::NewLectureFlows(QPointer<state::Container> run)
    : m_run(std::move(run))
{
}

QCoro::Task<void> NewLectureFlows::uploadMediaFile(DashboardScope scope)
{
    QCoro::Task<bool> gate = passAiConsentGate(scope, m_run);
    const bool passed = co_await std::move(gate);
    if (!passed)
        co_return;
    // With localOnly set to true, a pick without a local path comes back as none, so picked->path
    // is never empty below.
    QCoro::Task<std::optional<PickedFile>> picking = pickMediaFile(scope, kPickTitle, true);
    const std::optional<PickedFile> picked = co_await std::move(picking);
    if (!picked)
        co_return;
    // Refused before the user names it, chooses a folder and waits for a copy of a file that could never be sent.
    QCoro::Task<bool> checking = acceptPickedMedia(scope, m_run, picked->path);
    const bool accepted = co_await std::move(checking);
    if (!accepted)
        co_return;
    const LectureKindLabels labels(false);
    LectureSaveDialogOptions options;
    options.dialogTitle = labels.titleDialogTitle();
    options.fieldHint = labels.titleDialogHint();
    options.confirmLabel = QStringLiteral("업로드 시작");
    options.initialTitle = titleFromFileName(picked->name);
    // A file added while a folder is shown most likely belongs there.
    if (m_run) {
        // In the default folder initialFolderId stays unset, and the dialog opens without a folder
        // from here.
        if (SidebarViewNotifier *view = m_run->read(sidebarViewProvider); view && !view->showsDefaultFolder())
            options.initialFolderId = folderOfView(view->view());
    }
    QCoro::Task<std::optional<LectureSaveResult>> asking = scope.dialogs->saveLecture(std::move(options));
    const std::optional<LectureSaveResult> saved = co_await std::move(asking);
    if (!scope.mounted() || !saved)
        co_return;
    // Intake is filled by position: file name, path, title, folder, page count. Media has no page
    // count, hence the nullopt.
    QCoro::Task<void> importing
        = importAndHandOver(scope, { picked->name, picked->path, saved->title, saved->folderId, std::nullopt });
    co_await std::move(importing);
}

// Unlike the media path, the services behind bookServicesProvider supply both the picker and the
// sheet that asks for title and folder.
QCoro::Task<void> NewLectureFlows::uploadPdf(DashboardScope scope)
{
    QCoro::Task<bool> gate = passAiConsentGate(scope, m_run);
    const bool passed = co_await std::move(gate);
    if (!passed || !scope.mounted() || !m_run)
        co_return;
    BookServices *books = m_run->read(bookServicesProvider)->get();
    QCoro::Task<std::optional<PickedPdf>> picking = books->pickPdfForImport(scope.dialogs->context());
    const std::optional<PickedPdf> picked = co_await std::move(picking);
    if (!scope.mounted() || !picked || !m_run)
        co_return;
    // Read again because the pointer from before the picker may be stale: the provider can have
    // been rebuilt while the user was choosing.
    books = m_run->read(bookServicesProvider)->get();
    QCoro::Task<std::optional<BookUploadChoice>> sheet = books->showBookUploadSheet(
        scope.dialogs->context(), picked->sizeBytes, picked->name, titleFromFileName(picked->name), picked->pageCount);
    const std::optional<BookUploadChoice> chosen = co_await std::move(sheet);
    // m_run needs no test here, since importAndHandOver begins with its own.
    if (!scope.mounted() || !chosen)
        co_return;
    QCoro::Task<void> importing = importAndHandOver(
        scope, { picked->name, picked->path, chosen->title, chosen->folderId, std::int64_t(picked->pageCount) });
    co_await std::move(importing);
}

// Needs the screen only to show a failure; once the import has succeeded, the upload starts even
// if the screen is gone.
QCoro::Task<void> NewLectureFlows::importAndHandOver(DashboardScope scope, Intake intake)
{
    if (!m_run)
        co_return;
    // Read before the import is awaited, so the job belongs to whoever was signed in when it
    // began, even if the session changes during the copy.
    const QString owner = m_run->read(sessionExitProvider)->get()->signedInUserId().value_or(QString());
    // Stays empty unless the import returns, so after the try block an empty job is the one sign
    // of failure and failure then holds the text to show.
    std::optional<MediaUploadJobEntity> job;
    QString failure;
    try {
        QCoro::Task<MediaUploadJobEntity> importing
            = m_run->read(mediaImportProvider)
                  ->get()
                  ->importExternalFile(intake.folderId, intake.fileName, owner, MediaJobSourceKind::PickedFile,
                      intake.path, intake.title, intake.pageCount);
        job = co_await std::move(importing);
    } catch (const std::exception &error) {
        log::write(newLectureFlowsTag + QStringLiteral("파일 가져오기 실패: ") + QString::fromUtf8(error.what()));
        failure = intakeFailureMessage(error, kImportFallback, MediaIntakeKind::ExternalFile);
    } catch (...) {
        // Something other than a std::exception carries no message to read, so the log line has no
        // detail and the user gets the fallback text.
        log::write(newLectureFlowsTag + QStringLiteral("파일 가져오기 실패"));
        failure = kImportFallback;
    }
    if (!job) {
        // Whatever the import left behind waits in the ledger for the user to pick the file again.
        if (scope.mounted())
            ErrorPresenter::show(scope.dialogs->context(), failure);
        co_return;
    }
    // The stored job is the upload side's from here, screen or not; the upload runs from the job's own copy, never
    // from the picked file, which the user may move or delete meanwhile.
    if (!m_run)
        co_return;
    // Spawned, not awaited: the flow ends here while the upload goes on, and nothing of scope is
    // passed along.
    async::spawn(
        m_run->read(uploadProvider)->startUpload(job->localPath.value(), intake.title, job->mediaJobId.value()),
        newLectureFlowsTag);
}

} // namespace tavoni
