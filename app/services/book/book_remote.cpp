/*
 * Answers the books subsystem's requests by passing each one to the matching ApiService endpoint.
 * The methods are plain functions, not coroutines: they return the service's own task, so its
 * result or failure reaches the awaiting caller unchanged, and nothing is cached or retried here.
 */
#include "app/services/book/book_remote.h"

#include "app/services/api/api_service.h"

namespace tavoni {

ApiBookRemote::ApiBookRemote(ApiService &api)
    : m_api(api)
{
}

QCoro::Task<BookManifest> ApiBookRemote::chapters(QString bookId)
{
    return m_api.getBookChapters(std::move(bookId));
}

QCoro::Task<std::optional<BookChapterBody>> ApiBookRemote::chapter(QString bookId, int chapterNo)
{
    return m_api.getBookChapter(std::move(bookId), chapterNo);
}

QCoro::Task<std::optional<BookOverview>> ApiBookRemote::overview(QString bookId)
{
    return m_api.getBookOverview(std::move(bookId));
}

QCoro::Task<QList<BookPage>> ApiBookRemote::pages(QString bookId, int first, int last, async::CancelToken cancel)
{
    // The cancel token travels with the request, so whoever made the token can stop this call.
    return m_api.getBookPages(std::move(bookId), first, last, std::move(cancel));
}

QCoro::Task<BookFigureUrls> ApiBookRemote::figureUrls(QString bookId, int chapterNo, async::CancelToken cancel)
{
    return m_api.getBookFigureUrls(std::move(bookId), chapterNo, std::move(cancel));
}

QCoro::Task<QString> ApiBookRemote::retryChapter(QString bookId, int chapterNo)
{
    return m_api.retryBookChapter(std::move(bookId), chapterNo);
}

QCoro::Task<std::optional<int>> ApiBookRemote::finishMinutes(int pageCount)
{
    return m_api.getBookFinishMinutes(pageCount);
}

} // namespace tavoni
