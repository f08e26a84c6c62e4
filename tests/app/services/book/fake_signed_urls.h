/*
 * Answers page and figure address requests with made-up addresses that expire by a manual clock. A
 * call is recorded first, then waits if `hold` is set, then fails or answers. Tests can thus see
 * requests that were later cancelled, and move the clock to make an answer expire.
 */
#pragma once

#include "app/models/book/book_page.h"
#include "platform/async/cancel_token.h"
#include "platform/async/future.h"
#include "platform/time/clock.h"
#include "tests/doubles/manual_clock.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <deque>
#include <stdexcept>
#include <vector>

namespace tavoni::test {

/// The two signed address endpoints in memory, on a manual clock: each answer lives `lifetime` from the moment it
/// is given, a failure is set for the next call only, and held calls wait for `releaseAll` or their cancel token.
class FakeSignedUrls
{
public:
    struct PageCall
    {
        QString bookId;
        int first = 0;
        int last = 0;
    };

    QCoro::Task<QList<BookPage>> pages(QString bookId, int first, int last, async::CancelToken cancel)
    {
        pageCalls.push_back({ bookId, first, last });
        QCoro::Task<void> waiting = waitIfHeld(cancel);
        co_await waiting;
        throwIfFailing();
        QList<BookPage> answer;
        // Both ends are included: 3 to 5 gives three pages. The expiry is taken after any wait, so
        // a held call's lifetime starts at its release. With `emptyPages` the call succeeds with
        // no pages.
        for (int page = first; page <= last && !emptyPages; ++page)
            answer.append({ page, QStringLiteral("https://img/s/%1").arg(page),
                QStringLiteral("https://img/l/%1").arg(page), clock.now() + lifetime });
        co_return answer;
    }

    QCoro::Task<BookFigureUrls> figureUrls(QString, int chapterNo, async::CancelToken cancel)
    {
        chapterCalls.push_back(chapterNo);
        QCoro::Task<void> waiting = waitIfHeld(cancel);
        co_await waiting;
        throwIfFailing();
        co_return BookFigureUrls { { { QStringLiteral("f1"), QStringLiteral("https://img/g/%1/f1").arg(chapterNo) } },
            clock.now() + lifetime };
    }

    void releaseAll()
    {
        // Takes the whole queue out first, so calls that are held while these resume join a new
        // queue and wait for the next release.
        std::deque<async::Promise<void>> going = std::move(held);
        held.clear();
        for (async::Promise<void> &promise : going)
            promise.setValue();
    }

    time::ManualClock clock;
    time::Micros lifetime = std::chrono::seconds(3600);
    bool emptyPages = false;
    bool hold = false;
    bool failNext = false;
    std::vector<PageCall> pageCalls;
    std::vector<int> chapterCalls;
    std::deque<async::Promise<void>> held;
    std::vector<QString> cancelReasons;

private:
    QCoro::Task<void> waitIfHeld(async::CancelToken cancel)
    {
        if (!hold)
            co_return;
        async::Promise<void> release;
        held.push_back(release);
        // Cancelling notes the reason and ends the wait with an exception, so the call never
        // reaches its answer. The callback uses this object, which must outlive the held calls.
        const async::CancelRegistration registration = cancel.onCancel([this, release, cancel]() mutable {
            cancelReasons.push_back(cancel.reason());
            release.setException(std::make_exception_ptr(std::runtime_error("cancelled")));
        });
        const async::Future<void> released = release.future();
        co_await released;
    }

    void throwIfFailing()
    {
        if (failNext) {
            // Reset before throwing, so the following call succeeds. With held calls, the first to
            // resume takes the failure.
            failNext = false;
            throw std::runtime_error("offline");
        }
    }
};

} // namespace tavoni::test
