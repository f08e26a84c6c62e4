/*
 * Answers figure lookups from one signed answer per chapter: urlOf() has the slots ensure the
 * chapter, waits for them, then looks the figure up in the chapter's map.
 */
#include "app/services/book/book_figure_url_directory.h"

#include "app/services/book/book_url_rules.h"

namespace tavoni {

namespace {

// Takes its arguments by value and uses no directory member, so the coroutine's frame owns all it
// needs while the request is suspended.
QCoro::Task<SignedUrlSlots<QMap<QString, QString>>::Answer> askChapterFigures(
    BookFigureUrlDirectory::Fetch fetch, async::CancelToken cancel, int chapterNo)
{
    QCoro::Task<BookFigureUrls> asking = fetch(chapterNo, std::move(cancel));
    BookFigureUrls urls = co_await asking;
    co_return SignedUrlSlots<QMap<QString, QString>>::Answer { std::move(urls.urls), urls.expiresAt };
}

} // namespace

BookFigureUrlDirectory::BookFigureUrlDirectory(Fetch fetch, async::CancelToken cancel, const time::Clock &clock)
    : m_fetch(std::move(fetch))
    , m_cancel(std::move(cancel))
    , m_chapters(clock, Chapters::Prune::Stale)
{
}

QCoro::Task<std::optional<QString>> BookFigureUrlDirectory::urlOf(int chapterNo, QString figureId)
{
    // The directory may be dropped while the chapter is asked for; the shared slots outlive it.
    const Chapters chapters = m_chapters;
    // The callback captures copies instead of `this`, since it may run or be waited on after the
    // directory is gone.
    const async::Future<void> ready = m_chapters.ensure(chapterNo,
        [fetch = m_fetch, cancel = m_cancel, chapterNo] { return askChapterFigures(fetch, cancel, chapterNo); });
    co_await ready;
    if (chapters.hasFailed(chapterNo))
        throw BookImageUrlError(QStringLiteral("그림 조각 주소를 받지 못했어요(장 %1)").arg(chapterNo));
    const Chapters::Answer *answer = chapters.answerOf(chapterNo);
    // The explicit check keeps an unlisted figure apart from a listed one, as value() would answer
    // an empty string for it.
    if (!answer || !answer->value.contains(figureId))
        co_return std::nullopt;
    co_return answer->value.value(figureId);
}

void BookFigureUrlDirectory::clearFailed(int chapterNo)
{
    m_chapters.clearFailed(chapterNo);
}

} // namespace tavoni
