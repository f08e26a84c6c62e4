#pragma once

#include "app/models/book/book_page.h"
#include "app/services/book/signed_url_slots.h"
#include "platform/async/cancel_token.h"
#include "platform/time/clock.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

/// The signed figure crop addresses of one book, asked for per chapter and kept in memory while they work. UI
/// thread only.
class BookFigureUrlDirectory
{
public:
    using Fetch = std::function<QCoro::Task<BookFigureUrls>(int chapterNo, async::CancelToken cancel)>;

    /// `clock` must outlive this directory and its requests.
    BookFigureUrlDirectory(Fetch fetch, async::CancelToken cancel, const time::Clock &clock);

    /// The figure's address; none when the chapter's answer does not list it. Fails with BookImageUrlError while
    /// the chapter's last request failed.
    QCoro::Task<std::optional<QString>> urlOf(int chapterNo, QString figureId);

    /// Lets the next call for the chapter ask again at once.
    void clearFailed(int chapterNo);

private:
    using Chapters = SignedUrlSlots<QMap<QString, QString>>;

    Fetch m_fetch;
    async::CancelToken m_cancel;
    Chapters m_chapters;
};

} // namespace tavoni
