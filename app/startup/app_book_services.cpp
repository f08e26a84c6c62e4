/*
 * Connects book screens to PDF picking, the upload sheet and stored book data. Picking and the
 * sheet ask `m_run` for the container on each call and take the screen from the caller's context
 * object. Eviction goes to the page cache given at construction, and a purge goes to a repository
 * made for that one call.
 */
#include "app/startup/app_book_services.h"

#include "app/services/book/book_repository.h"
#include "app/services/upload/pdf_info_service.h"
#include "app/views/books/intake/book_upload_sheet.h"
#include "app/views/books/intake/pdf_pick_flow.h"
#include "app/widgets/file_pick_folder.h"
#include "app/widgets/file_picker_dialog.h"
#include "platform/state/container.h"

#include <QPointer>
#include <QQuickItem>

namespace tavoni {

namespace {

// Everything by value: the screen that asked may close while the dialog or the count runs.
QCoro::Task<std::optional<PickedPdf>> pickOver(QPointer<QQuickItem> screen, QPointer<state::Container> run)
{
    // A context that is not a `QQuickItem` arrives here as null and ends like a missing run:
    // nothing is picked.
    if (!screen || !run)
        co_return std::nullopt;
    // Fetched before the dialog opens, so the page count later uses this pointer and does not go
    // back to `run`.
    PdfInfoService *pdfInfo = run->read(pdfInfoServiceProvider)->get();
    DialogFilePicker picker(screen, *run->read(filePickFolderProvider)->get());
    PdfPickFlow flow({ .screen = screen,
        .picker = picker,
        .countPages = [pdfInfo](QString path) { return pdfInfo->pageCount(std::move(path)); },
        .show = {} });
    // Awaited here and not handed back to the caller, because `picker` and `flow` live in this
    // coroutine's frame and must last until the picking ends.
    QCoro::Task<std::optional<PickedPdf>> picking = flow.run();
    co_return co_await std::move(picking);
}

} // namespace

AppBookServices::AppBookServices(std::function<state::Container *()> run, BookPageCache &cache)
    : m_run(std::move(run))
    , m_cache(cache)
{
}

QCoro::Task<void> AppBookServices::evictBook(QString lectureId)
{
    return m_cache.evictBook(std::move(lectureId));
}

QCoro::Task<void> AppBookServices::purge(QString lectureId)
{
    // The purge needs no backend, so it works before the run's container exists and after it went.
    BookRepository(nullptr).purge(lectureId);
    // This makes the function a coroutine, so an exception from the purge reaches the caller when
    // the task is awaited.
    co_return;
}

QCoro::Task<std::optional<PickedPdf>> AppBookServices::pickPdfForImport(QObject *context)
{
    // `m_run` is called per request, so a container created after this object is found too.
    return pickOver(qobject_cast<QQuickItem *>(context), m_run());
}

QCoro::Task<std::optional<BookUploadChoice>> AppBookServices::showBookUploadSheet(
    QObject *context, std::int64_t sizeBytes, QString fileName, QString initialTitle, int pageCount)
{
    // The sheet's fields come in another order than the parameters: name, page count, size, title.
    return showBookUploadSheetOver(qobject_cast<QQuickItem *>(context), m_run(),
        { std::move(fileName), pageCount, sizeBytes, std::move(initialTitle) });
}

} // namespace tavoni
