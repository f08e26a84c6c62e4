/*
 * Carries out actions on a lecture and its book: retrying a chapter, turning typed text into a
 * page, and deleting the lecture. The two book coroutines hold the container through a QPointer
 * and test it again after waiting, because it may be destroyed meanwhile. A retry reloads the
 * manifest through the repository and then invalidates its provider, while the page lookup waits
 * for the manifest before it reads the page count.
 */
#include "app/providers/book/book_actions.h"

#include "app/core/app_exception.h"
#include "app/core/text/book_page_ref.h"
#include "app/providers/book/book_data_providers.h"
#include "app/providers/book/book_entry_provider.h"
#include "app/providers/lecture_operations.h"
#include "app/services/book/book_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/upload/upload_services.h"
#include "platform/http/request_failure.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString bookActionsTag = QStringLiteral("[BookActions] ");

/// Whether the server answered the failed request at all.
bool answeredByServer(const std::exception_ptr &failure)
{
    // Rethrown to sort it by type: a RequestFailure knows about the response itself, an
    // AppException through its cause, and anything else counts as unanswered.
    try {
        std::rethrow_exception(failure);
    } catch (const http::RequestFailure &requestFailure) {
        return requestFailure.hasResponse();
    } catch (const AppException &appFailure) {
        return appFailure.cause().hasResponse();
    } catch (...) {
        return false;
    }
}

} // namespace

// The result tells only whether the retry went through, whatever becomes of the reload. A retry
// the server answers with an error still reloads the manifest and returns false; one that gets no
// answer returns false at once.
QCoro::Task<bool> retryBookChapter(QPointer<state::Container> container, QString lectureId, int chapterNo)
{
    if (!container)
        co_return false;
    BookRepository *repository = container->read(bookRepositoryProvider)->get();
    bool accepted = false;
    bool refresh = false;
    try {
        QCoro::Task<QString> retrying = repository->retryChapter(lectureId, chapterNo);
        co_await std::move(retrying);
        accepted = true;
        refresh = true;
    } catch (...) {
        refresh = answeredByServer(std::current_exception());
    }
    if (!refresh || !container)
        co_return accepted;
    // Stays empty when no revision is known, and the manifest is then requested without a stamp.
    std::optional<time::Instant> stamp;
    if (const std::optional<BookRevision> &revision = container->read(bookRevisionProvider, lectureId)->revision())
        stamp = revision->chaptersUpdatedAt;
    try {
        QCoro::Task<BookManifest> reloading = repository->loadManifest(lectureId, stamp, true);
        co_await std::move(reloading);
    } catch (...) {
        // The provider's own load shows the cache or the failure.
        log::write(bookActionsTag + QStringLiteral("목차 다시 읽기 실패: ") + lectureId);
    }
    // Done after a failed reload too. Invalidating before the reload could let the provider start
    // its own load ahead of it.
    if (container)
        container->invalidate(bookManifestProvider, lectureId);
    co_return accepted;
}

QCoro::Task<std::optional<int>> resolveBookPageTyped(
    QPointer<state::Container> container, QString lectureId, QString typed)
{
    // Text that normalizes to nothing ends here, so it gives an empty result even when the
    // manifest could not be loaded.
    if (BookPageRef::normalizeTyped(typed).isEmpty())
        co_return std::nullopt;
    std::optional<BookManifest> manifest;
    try {
        QCoro::Task<BookManifest> loading = awaitBookManifest(container, lectureId);
        manifest = co_await std::move(loading);
    } catch (...) {
        // Thrown below: throwing inside a coroutine's handler is not safe with this compiler.
    }
    // One exception stands for both a failed load and a container destroyed during the wait.
    if (!manifest || !container)
        throw BookPagesUnavailable();
    const int pageCount = container->read(bookPageCountProvider, lectureId)->pageCount();
    co_return BookPageRef::resolveTyped(typed, bookPageTableOf(manifest->pages, pageCount));
}

const state::ServiceProvider<LectureTrashAction> lectureTrashActionProvider { QStringLiteral("lectureTrashAction"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        QPointer<LectureRepository> lectures = ref.watch(lectureRepositoryProvider);
        UploadServices *uploads = ref.watch(uploadServicesProvider)->get();
        return new state::Service<LectureTrashAction>(
            std::make_unique<LectureTrashAction>([lectures, uploads](QString lectureId) -> QCoro::Task<void> {
                // The QPointer turns null once the repository is destroyed, so a late call fails
                // with an exception instead of dereferencing it.
                if (!lectures)
                    throw std::runtime_error("lecture repository gone");
                QCoro::Task<void> deleting = deleteLectureTask(*lectures, *uploads, std::move(lectureId));
                co_await std::move(deleting);
            }));
    } };

} // namespace tavoni
