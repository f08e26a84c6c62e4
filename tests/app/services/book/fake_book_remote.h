/*
 * Stands in for the server behind a BookRepository. Each holdable call records itself, waits if
 * its hold flag is set, then looks at its failure and finally answers. All held calls share one
 * queue whatever their kind, so a test sets a hold flag, starts its loads, lets the event loop run
 * until they are queued and releases them in the order they arrived.
 */
#pragma once

#include "app/services/book/book_remote.h"
#include "platform/async/future.h"

#include <QMap>

#include <deque>
#include <exception>
#include <functional>
#include <optional>

namespace tavoni::test {

/// The book endpoints in memory: each answers what the test set, or fails with the failure set for it, and counts
/// its calls. A held chapter call waits until the test releases it, so tests can see who waits for whom.
class FakeBookRemote final : public BookRemote
{
public:
    QCoro::Task<BookManifest> chapters(QString) override
    {
        ++chapterListCalls;
        if (holdOthers) {
            QCoro::Task<void> waiting = waitForRelease();
            co_await std::move(waiting);
        }
        // Read after the hold, so a test can set or clear the failure while the call is waiting.
        if (chaptersFailure)
            std::rethrow_exception(chaptersFailure);
        co_return manifest;
    }

    QCoro::Task<std::optional<BookChapterBody>> chapter(QString, int chapterNo) override
    {
        ++chapterCalls;
        // `started` is written before the hold and `finished` after it but before the failure
        // check. A held call is thus in the first list alone, and a failed one ends up in both.
        started.push_back(chapterNo);
        if (holdChapters) {
            QCoro::Task<void> waiting = waitForRelease();
            co_await std::move(waiting);
        }
        finished.push_back(chapterNo);
        if (chapterFailure)
            std::rethrow_exception(chapterFailure);
        // A chapter number the test never set gives an empty optional, the same as one set to have
        // no notes.
        co_return bodies.value(chapterNo);
    }

    QCoro::Task<std::optional<BookOverview>> overview(QString) override
    {
        ++overviewCalls;
        if (holdOthers) {
            QCoro::Task<void> waiting = waitForRelease();
            co_await std::move(waiting);
        }
        if (overviewFailure)
            std::rethrow_exception(overviewFailure);
        co_return overviewAnswer;
    }

    QCoro::Task<QList<BookPage>> pages(QString, int, int, async::CancelToken) override { co_return QList<BookPage>(); }
    QCoro::Task<BookFigureUrls> figureUrls(QString, int, async::CancelToken) override { co_return BookFigureUrls(); }

    QCoro::Task<QString> retryChapter(QString, int) override
    {
        ++retryCalls;
        if (retryFailure)
            std::rethrow_exception(retryFailure);
        co_return retryStatus;
    }

    QCoro::Task<std::optional<int>> finishMinutes(int pageCount) override
    {
        estimatePages.push_back(pageCount);
        if (estimateFailure)
            std::rethrow_exception(estimateFailure);
        co_return minutes;
    }

    // The queued promise is a copy of the local one and completes the same future, which is how
    // the release reaches this coroutine.
    QCoro::Task<void> waitForRelease()
    {
        async::Promise<void> release;
        held.push_back(release);
        async::Future<void> released = release.future();
        co_await released;
    }

    /// Lets the oldest held chapter call go on.
    void releaseOldest()
    {
        // The queue must not be empty. The entry is removed before it is completed, so a coroutine
        // that resumes and queues a new call finds the queue already up to date.
        async::Promise<void> next = held.front();
        held.pop_front();
        next.setValue();
    }

    BookManifest manifest;
    QMap<int, std::optional<BookChapterBody>> bodies;
    std::optional<BookOverview> overviewAnswer;
    QString retryStatus = QStringLiteral("retry_queued");
    std::optional<int> minutes;
    // Each failure stays in force for every later call of its kind until the test resets it.
    std::exception_ptr chaptersFailure;
    std::exception_ptr chapterFailure;
    std::exception_ptr overviewFailure;
    std::exception_ptr retryFailure;
    std::exception_ptr estimateFailure;
    /// Chapter notes, and the chapter list and overview, wait for `releaseOldest`.
    bool holdChapters = false;
    bool holdOthers = false;

    int chapterListCalls = 0;
    int chapterCalls = 0;
    int overviewCalls = 0;
    int retryCalls = 0;
    std::vector<int> estimatePages;
    std::vector<int> started;
    std::vector<int> finished;
    std::deque<async::Promise<void>> held;
};

} // namespace tavoni::test
