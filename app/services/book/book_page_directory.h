#pragma once

#include "app/models/book/book_page.h"
#include "app/services/book/signed_url_slots.h"
#include "platform/async/cancel_token.h"
#include "platform/async/future.h"
#include "platform/time/clock.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMap>

#include <functional>
#include <optional>
#include <utility>

namespace tavoni {

/// The signed page image addresses of one book, asked for in windows of 40 pages and kept in memory while they
/// work. UI thread only.
class BookPageDirectory
{
public:
    using Fetch = std::function<QCoro::Task<QList<BookPage>>(int first, int last, async::CancelToken cancel)>;

    /// `clock` must outlive this directory and its requests.
    BookPageDirectory(Fetch fetch, async::CancelToken cancel, const time::Clock &clock);

    /// The first and last page of the window holding `page`, the last within the book.
    static std::pair<int, int> windowRange(int page, int pageCount);

    /// Completes when the page's window is fresh, backing off after a failure, or was just asked for; never fails.
    /// A page outside the book completes at once and asks nothing.
    async::Future<void> ensureWindow(int page, int pageCount);

    /// The page's addresses; none for a page outside the book or missing from its window's answer. Fails with
    /// BookImageUrlError while the window's last request failed.
    QCoro::Task<std::optional<BookPage>> pageOf(int page, int pageCount);

    /// Lets the next call for the page's window ask again at once.
    void clearFailed(int page);

private:
    using Windows = SignedUrlSlots<QMap<int, BookPage>>;

    Fetch m_fetch;
    async::CancelToken m_cancel;
    const time::Clock &m_clock;
    Windows m_windows;
};

} // namespace tavoni
