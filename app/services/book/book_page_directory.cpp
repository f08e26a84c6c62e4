/*
 * Finds a page's signed addresses by asking for the whole window of pages around it. Each window
 * is a slot keyed by its first page, so requests for neighbouring pages share one answer.
 * ensureWindow fills the slot, and pageOf waits for it and then reads the failure or the page out
 * of the slots.
 */
#include "app/services/book/book_page_directory.h"

#include "app/services/book/book_url_rules.h"

#include <algorithm>

namespace tavoni {

namespace {

bool pageInBook(int page, int pageCount)
{
    return pageCount > 0 && page > 0 && page <= pageCount;
}

// With windows of 40, pages 1 to 40 give 1 and page 41 gives 41; the integer division drops the
// remainder.
int windowStartOf(int page)
{
    return (page - 1) / bookPageWindowSize * bookPageWindowSize + 1;
}

QCoro::Task<SignedUrlSlots<QMap<int, BookPage>>::Answer> askWindow(
    BookPageDirectory::Fetch fetch, async::CancelToken cancel, const time::Clock *clock, int first, int last)
{
    QCoro::Task<QList<BookPage>> asking = fetch(first, last, std::move(cancel));
    const QList<BookPage> pages = co_await asking;
    QMap<int, BookPage> byNumber;
    // If a page number occurs twice in the answer, the later entry wins.
    for (const BookPage &page : pages)
        byNumber.insert(page.pageNo, page);
    // The first page's expiry stands for the whole window. An empty answer has no page to take it
    // from, so it gets a fixed lifetime counted from its arrival.
    const time::Instant expiresAt
        = pages.isEmpty() ? clock->now() + bookEmptyPageAnswerLifetime : pages.first().expiresAt;
    co_return SignedUrlSlots<QMap<int, BookPage>>::Answer { std::move(byNumber), expiresAt };
}

} // namespace

BookPageDirectory::BookPageDirectory(Fetch fetch, async::CancelToken cancel, const time::Clock &clock)
    : m_fetch(std::move(fetch))
    , m_cancel(std::move(cancel))
    , m_clock(clock)
    , m_windows(clock, Windows::Prune::Expired)
{
}

std::pair<int, int> BookPageDirectory::windowRange(int page, int pageCount)
{
    const int first = windowStartOf(page);
    // For page 85 of a 90-page book the window starts at 81 and its end is cut from 120 to 90.
    return { first, std::clamp(first + bookPageWindowSize - 1, 1, std::max(pageCount, 1)) };
}

async::Future<void> BookPageDirectory::ensureWindow(int page, int pageCount)
{
    if (!pageInBook(page, pageCount))
        return async::Future<void>::ready();
    const auto [first, last] = windowRange(page, pageCount);
    // The lambda copies all it needs and points at the clock, not at this object, so a request can
    // finish after the directory is gone.
    return m_windows.ensure(first, [fetch = m_fetch, cancel = m_cancel, clock = &m_clock, first, last] {
        return askWindow(fetch, cancel, clock, first, last);
    });
}

QCoro::Task<std::optional<BookPage>> BookPageDirectory::pageOf(int page, int pageCount)
{
    if (!pageInBook(page, pageCount))
        co_return std::nullopt;
    // The directory may be dropped while the window is asked for; the shared slots outlive it.
    const Windows windows = m_windows;
    const int start = windowStartOf(page);
    const async::Future<void> ready = ensureWindow(page, pageCount);
    co_await ready;
    // The awaited future does not report a failed request, so the slot has to be asked.
    if (windows.hasFailed(start))
        throw BookImageUrlError(QStringLiteral("쪽 그림 주소를 받지 못했어요(창 %1)").arg(start));
    const Windows::Answer *window = windows.answerOf(start);
    if (!window || !window->value.contains(page))
        co_return std::nullopt;
    co_return window->value.value(page);
}

void BookPageDirectory::clearFailed(int page)
{
    m_windows.clearFailed(windowStartOf(page));
}

} // namespace tavoni
