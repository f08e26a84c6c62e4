#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tavoni {

namespace state {
class Container;
}

/// The book's manifest could not be loaded, so a typed page cannot be looked up.
class BookPagesUnavailable : public std::runtime_error
{
public:
    BookPagesUnavailable()
        : std::runtime_error("BookPagesUnavailable")
    {
    }
};

/// Asks the server to summarise the chapter again; true when it accepted. When the server answered at all (also
/// with an error status, since the chapter may have moved on meanwhile), the manifest is reloaded from the server and
/// the book's manifest provider rebuilt. Never throws; the caller shows the messages.
QCoro::Task<bool> retryBookChapter(QPointer<state::Container> container, QString lectureId, int chapterNo);

/// The PDF page the reader typed (a printed label or a number); none for a blank text or one naming no page. Fails
/// only with BookPagesUnavailable.
QCoro::Task<std::optional<int>> resolveBookPageTyped(
    QPointer<state::Container> container, QString lectureId, QString typed);

/// Moves a lecture to the trash on the server, then forgets its upload jobs; the server's failure reaches the
/// caller.
using LectureTrashAction = std::function<QCoro::Task<void>(QString lectureId)>;
extern const state::ServiceProvider<LectureTrashAction> lectureTrashActionProvider;

} // namespace tavoni
