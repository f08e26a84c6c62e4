/*
 * Opens the upload sheet as a modal and turns what it closed with into a title and an optional
 * folder. The model is built first, and its constructor already asks for the estimate through
 * estimateOf. Ownership then moves to the opened surface, and the coroutine waits for the sheet to
 * close before reading the answer.
 */
#include "app/views/books/intake/book_upload_sheet.h"

#include "app/services/api/api_service.h"
#include "app/services/book/book_remote.h"
#include "app/widgets/modal_host.h"
#include "platform/state/container.h"

#include <QQuickItem>

namespace tavoni {

namespace {

QCoro::Task<std::optional<int>> estimateOf(QPointer<state::Container> run, int pageCount)
{
    if (!run)
        throw std::runtime_error("the run ended before the estimate was asked");
    // The remote is a local of the coroutine, so it lives until the awaited request is done.
    ApiBookRemote remote(*run->read(apiServiceProvider));
    QCoro::Task<std::optional<int>> asking = remote.finishMinutes(pageCount);
    co_return co_await std::move(asking);
}

} // namespace

std::optional<BookUploadChoice> bookUploadChoiceOf(const QVariant &closedWith)
{
    const QVariantMap answer = closedWith.toMap();
    const QString title = answer.value(QStringLiteral("title")).toString();
    // An answer that is not a map converts to an empty one, so it ends here as well.
    if (title.isEmpty())
        return std::nullopt;
    const QString folderId = answer.value(QStringLiteral("folderId")).toString();
    return BookUploadChoice { title, folderId.isEmpty() ? std::nullopt : std::optional(folderId) };
}

QCoro::Task<std::optional<BookUploadChoice>> showBookUploadSheetOver(
    QPointer<QQuickItem> context, QPointer<state::Container> run, BookUploadSheetModel::File file)
{
    if (!context || !run)
        co_return std::nullopt;
    // The sheet owns the model once it exists, so the estimate is dropped when the sheet goes.
    auto model = std::make_shared<std::unique_ptr<BookUploadSheetModel>>(std::make_unique<BookUploadSheetModel>(
        std::move(file), [run](int pageCount) { return estimateOf(run, pageCount); }));
    // Until the callback runs, the unique_ptr owns the model and deletes it if no surface takes it
    // over.
    async::Future<QVariant> closed
        = ModalHost::openAt(context, QStringLiteral("views/books/intake/BookUploadSheet.qml"),
            { { QStringLiteral("model"), QVariant::fromValue(model->get()) } },
            [model](QObject *surface) { model->release()->setParent(surface); });
    const QVariant answer = co_await closed;
    co_return bookUploadChoiceOf(answer);
}

} // namespace tavoni
