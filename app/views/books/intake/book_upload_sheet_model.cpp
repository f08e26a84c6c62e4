/*
 * Holds the state behind the upload sheet and words it for display. The constructor starts the one
 * estimate request, whose outcome arrives later through estimateChanged, while title and folder
 * edits come in from the sheet. Nothing is uploaded from here: submit passes the values on as a
 * signal.
 */
#include "app/views/books/intake/book_upload_sheet_model.h"

#include "app/views/books/intake/book_size_text.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString bookUploadSheetModelTag = QStringLiteral("[BookUploadSheet] ");

} // namespace

BookUploadSheetModel::BookUploadSheetModel(File file, Estimate estimate, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
    , m_title(m_file.initialTitle)
{
    // The file parameter was moved from, so the page count is read from m_file.
    async::spawn(loadEstimate(this, std::move(estimate), m_file.pageCount), bookUploadSheetModelTag);
}

// A static coroutine with its arguments by value: it may outlive the model, so it reaches it
// through the QPointer alone.
QCoro::Task<void> BookUploadSheetModel::loadEstimate(
    QPointer<BookUploadSheetModel> self, Estimate estimate, int pageCount)
{
    std::optional<int> minutes;
    bool failed = false;
    try {
        QCoro::Task<std::optional<int>> asking = estimate(pageCount);
        minutes = co_await std::move(asking);
    } catch (const std::exception &failure) {
        log::write(
            bookUploadSheetModelTag + QStringLiteral("끝나는 때를 받지 못함: ") + QString::fromUtf8(failure.what()));
        failed = true;
    }
    if (!self)
        co_return;
    self->m_minutes = minutes;
    // An answer without minutes counts as a failure too, which hides the finish box instead of
    // leaving it at the loading text.
    self->m_estimateFailed = failed || !minutes;
    Q_EMIT self->estimateChanged();
}

QString BookUploadSheetModel::fileDetail() const
{
    return QString::number(m_file.pageCount) + QStringLiteral("쪽 · ") + bookSizeText(m_file.sizeBytes);
}

bool BookUploadSheetModel::canSubmit() const
{
    return !m_title.trimmed().isEmpty();
}

QString BookUploadSheetModel::estimateText() const
{
    if (!m_minutes)
        return QStringLiteral("계산하는 중…");
    return QStringLiteral("약 %1분 뒤").arg(*m_minutes);
}

QString BookUploadSheetModel::estimateNote() const
{
    if (!m_minutes)
        return {};
    return QStringLiteral("끝나면 알림을 보내 드려요");
}

void BookUploadSheetModel::setTitle(const QString &title)
{
    async::guard(bookUploadSheetModelTag, [&] {
        const bool could = canSubmit();
        m_title = title;
        // Going from an empty title to "A" signals, going from "A" to "AB" does not.
        if (could != canSubmit())
            Q_EMIT canSubmitChanged();
    });
}

void BookUploadSheetModel::chooseFolder(const QString &folderId)
{
    async::guard(bookUploadSheetModelTag, [&] {
        if (m_folderId == folderId)
            return;
        m_folderId = folderId;
        Q_EMIT folderIdChanged();
    });
}

void BookUploadSheetModel::submit()
{
    async::guard(bookUploadSheetModelTag, [&] {
        if (canSubmit())
            Q_EMIT submitted(m_title.trimmed(), m_folderId);
    });
}

} // namespace tavoni
