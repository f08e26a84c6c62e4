/*
 * Hands out one address source per book and decides when that source must go. Callers share the
 * source through sourceOf; a switched edition or a purge takes it out of the map and disposes it,
 * so the next sourceOf call builds a new one. Disposing the registry is final: later sources are
 * never kept.
 */
#include "app/services/book/book_image_urls.h"

#include "app/services/session/purged_lectures.h"
#include "platform/async/guard.h"

namespace tavoni {

BookImageUrls::BookImageUrls(FetchPages fetchPages, FetchFigureUrls fetchFigureUrls, const time::Clock &clock)
    : m_fetchPages(std::move(fetchPages))
    , m_fetchFigureUrls(std::move(fetchFigureUrls))
    , m_clock(clock)
{
    // A purged book's addresses must not outlive it, nor a request for it run on.
    m_purgeSubscription = QObject::connect(PurgedLectures::changes(), &PurgedLectures::marked,
        async::guarded(QStringLiteral("[bookImageUrls] "), [this](const QString &lectureId) { dropBook(lectureId); }));
}

BookImageUrls::~BookImageUrls()
{
    dispose();
}

std::shared_ptr<BookUrlSource> BookImageUrls::sourceOf(const QString &bookId)
{
    if (const auto known = m_sources.constFind(bookId); known != m_sources.constEnd())
        return *known;
    // The fetch functions and the book id are copied into the lambdas, because a caller holding
    // the shared source can keep it longer than this registry lives.
    auto source = std::make_shared<BookUrlSource>(
        bookId,
        [fetch = m_fetchPages, bookId](
            int first, int last, async::CancelToken cancel) { return fetch(bookId, first, last, std::move(cancel)); },
        [fetch = m_fetchFigureUrls, bookId](
            int chapterNo, async::CancelToken cancel) { return fetch(bookId, chapterNo, std::move(cancel)); },
        m_clock);
    if (m_disposed)
        source->dispose();
    else
        m_sources.insert(bookId, source);
    return source;
}

void BookImageUrls::noteEdition(const QString &bookId, const BookEditionKey &key)
{
    if (m_disposed)
        return;
    const auto known = m_editions.constFind(bookId);
    // Copied out before the insert below, which overwrites the entry and may invalidate the
    // iterator.
    const std::optional<BookEditionKey> previous
        = known == m_editions.constEnd() ? std::nullopt : std::optional<BookEditionKey>(*known);
    m_editions.insert(bookId, key);
    if (!bookEditionSwitched(previous, key))
        return;
    if (const std::shared_ptr<BookUrlSource> source = m_sources.take(bookId))
        source->dispose();
}

void BookImageUrls::dropBook(const QString &bookId)
{
    // With the edition forgotten too, the next noteEdition for this book compares against none.
    m_editions.remove(bookId);
    if (const std::shared_ptr<BookUrlSource> source = m_sources.take(bookId))
        source->dispose();
}

void BookImageUrls::dispose()
{
    if (m_disposed)
        return;
    // Set before the sources are disposed, so a source made from then on is not inserted into the
    // map being walked.
    m_disposed = true;
    QObject::disconnect(m_purgeSubscription);
    for (const std::shared_ptr<BookUrlSource> &source : std::as_const(m_sources))
        source->dispose();
    m_sources.clear();
    m_editions.clear();
}

} // namespace tavoni
