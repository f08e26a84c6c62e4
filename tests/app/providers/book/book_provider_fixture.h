/*
 * Lets a test steer the providers by changing members: hand for the list and the sign-in state,
 * lookup for the single-lecture answer, remote for the book endpoints. SetUp() waits for the first
 * list load; a test of the entry then sets its inputs, calls open() and reads the result with
 * kindNow(). The overrides point back at the fixture's members, so the container has to go before
 * they do, which TearDown() sees to.
 */
#pragma once

#include "app/navigation/auth_state_source.h"
#include "app/providers/book/book_data_providers.h"
#include "app/providers/book/book_entry_provider.h"
#include "app/providers/book/book_image_urls_provider.h"
#include "app/providers/detail_entry/detail_task_lookup.h"
#include "app/services/book/book_repository.h"
#include "platform/http/request_failure.h"
#include "platform/state/container.h"
#include "tests/app/providers/hand_lecture_list.h"
#include "tests/app/services/book/fake_book_remote.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace tavoni::test {

/// The book providers over a lecture list the test hands out, a single-lecture lookup the test answers and the
/// book endpoints in memory, with the sign-in state in the test's hand.
class BookProviderFixture : public ::testing::Test
{
protected:
    enum class Lookup { fails, notFound, hangs };

    void SetUp() override
    {
        state::Overrides overrides;
        hand.addTo(overrides)
            .with(rootAuthStateProvider,
                [this](state::Ref &) { return state::Service<AuthStateSource>::borrowing(&hand.auth); })
            .with(bookRepositoryProvider,
                [this](state::Ref &) {
                    // A rebuilt repository gets the same remote, so the answers and call counts of
                    // a test carry over.
                    return new state::Service<BookRepository>(std::make_unique<BookRepository>(remote));
                })
            .with(detailTaskFetcherProvider,
                [this](state::Ref &) {
                    // The cancel token is not passed on, so lookUp does not notice when its
                    // request is cancelled.
                    return new state::Service<DetailTaskFetcher>(std::make_unique<DetailTaskFetcher>(
                        [this](QString taskId, async::CancelToken) { return lookUp(std::move(taskId)); }));
                })
            .with(detailTaskLookupProvider,
                [this](state::Ref &ref, const QString &id) { return makeDetailTaskLookup(ref, hand.auth, id); });
        container = std::make_unique<state::Container>(std::move(overrides));
        // Kept for the whole test, so that the list has a listener even when no entry is open.
        list = container->listen(lectureListProvider);
        EXPECT_TRUE(spinUntil([&] { return !list->loading(); }));
    }

    void TearDown() override
    {
        // The listeners go before the container they listen to.
        entry = {};
        list = {};
        container.reset();
    }

    static Lecture book(const QString &id, const QString &status = QStringLiteral("completed"))
    {
        Lecture lecture;
        lecture.id = id;
        lecture.title = QStringLiteral("선형대수 교재");
        lecture.status = status;
        lecture.sourceType = QStringLiteral("pdf");
        lecture.pageCount = 12;
        return lecture;
    }

    /// The server's answer to the single-lecture lookup: never the lecture, so only the list can show it.
    QCoro::Task<Lecture> lookUp(QString)
    {
        // Counted before any wait, so a hanging lookup counts too.
        ++lookups;
        if (lookup == Lookup::hangs) {
            async::Future<void> released = hung.future();
            co_await released;
        }
        // The field is read again after the wait: a test that sets notFound and then fulfils hung
        // gets the 404, while one that leaves hangs in place gets the dropped connection below.
        if (lookup == Lookup::notFound)
            throw http::RequestFailure(
                http::RequestFailure::Kind::BadResponse, QStringLiteral("없음"), http::Response { 404, {}, {} });
        // A failure without a status leaves a loading entry unreachable, where the 404 above makes
        // it gone.
        throw std::runtime_error("연결 끊김");
    }

    BookEntryNotifier &open(const QString &id = QStringLiteral("b1"))
    {
        entry = container->listen(bookEntryProvider, id);
        return *entry.get();
    }

    /// The entry's kind once the events of the last change ran.
    BookEntryKind kindNow()
    {
        drainEvents();
        return entry->state().kind();
    }

    std::shared_ptr<FakeBookRemote> remote = std::make_shared<FakeBookRemote>();
    HandLectureList hand;
    Lookup lookup = Lookup::fails;
    int lookups = 0;
    async::Promise<void> hung;
    std::unique_ptr<state::Container> container;
    state::Listener<LectureListNotifier> list;
    state::Listener<BookEntryNotifier> entry;
};

} // namespace tavoni::test
