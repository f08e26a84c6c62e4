#pragma once

#include "app/services/book/book_services.h"
#include "app/views/books/intake/book_upload_sheet_model.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QVariant>

#include <optional>

class QQuickItem;

namespace tavoni {

namespace state {
class Container;
}

/// Opens the sheet "PDF 올리기" over `context` for the picked `file`, its estimate asked of the run's backend.
/// The title and folder the user chose; none when the sheet was cancelled or dismissed, or when either is gone.
QCoro::Task<std::optional<BookUploadChoice>> showBookUploadSheetOver(
    QPointer<QQuickItem> context, QPointer<state::Container> run, BookUploadSheetModel::File file);

/// What the sheet closed with: none unless it holds a title.
std::optional<BookUploadChoice> bookUploadChoiceOf(const QVariant &closedWith);

} // namespace tavoni
