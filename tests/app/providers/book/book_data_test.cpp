/*
 * Follows a book from its entry in the list to its manifest, its page table and the actions that
 * use them. The manifest provider waits for the entry, loads the chapters from the remote and
 * loads again when the entry brings a new chapters time; the page table is derived from that
 * manifest. remote->chapterListCalls tells how often a load went out, which is how most tests here
 * see a reload. Changes travel through the event loop, so tests drain it or spin until a condition
 * holds before they check.
 */
#include "app/providers/book/book_actions.h"
#include "platform/time/iso8601.h"
#include "tests/app/providers/book/book_provider_fixture.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using test::await;
using test::drainEvents;

// Labels and positions differ on purpose: label 2 sits on page 4, while page 2 is labelled ii. A
// lookup that mixes them up gives a wrong number.
BookPageTable romanTable()
{
    BookPageTable table;
    table.pageCount = 4;
    table.labels = { QStringLiteral("i"), QStringLiteral("ii"), QStringLiteral("1"), QStringLiteral("2") };
    table.labelSource = QStringLiteral("pdf");
    return table;
}

class BookDataTest : public test::BookProviderFixture
{
protected:
    void SetUp() override
    {
        BookProviderFixture::SetUp();
        remote->manifest.pages = romanTable();
    }

    /// The book in the list, with its chapters last changed at `chaptersAt`.
    void showBook(const char *chaptersAt = "2026-12-01T10:00:00Z")
    {
        Lecture lecture = book(id);
        // The manifest reloads for a change of this time, so showing the book again with the same
        // value starts no load.
        lecture.chaptersUpdatedAt = time::parseIso(QString::fromLatin1(chaptersAt));
        hand.show({ lecture });
        drainEvents();
    }

    state::Listener<BookManifestLoad> manifest()
    {
        state::Listener<BookManifestLoad> load = container->listen(bookManifestProvider, id);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. Only the end
        // of loading is awaited; whether a value came is left to the caller.
        EXPECT_TRUE(test::spinUntil([&] { return !load->loading(); }));
        return load;
    }

    static std::exception_ptr failure(int status)
    {
        // Status 0 stands for a request that got no response at all; any other number is a
        // response the server did send.
        if (status == 0)
            return std::make_exception_ptr(
                http::RequestFailure(http::RequestFailure::Kind::ConnectionError, QStringLiteral("끊김")));
        return std::make_exception_ptr(http::RequestFailure(
            http::RequestFailure::Kind::BadResponse, QStringLiteral("거절"), http::Response { status, {}, {} }));
    }

    const QString id = QStringLiteral("b1");
};

TEST_F(BookDataTest, TheManifestWaitsWithoutAskingWhileTheEntryLoadsThenLoads)
{
    // Keeps the entry loading until showBook() puts the book in the list.
    lookup = Lookup::hangs;
    const state::Listener<BookManifestLoad> load = container->listen(bookManifestProvider, id);
    drainEvents();
    ASSERT_EQ(container->read(bookEntryProvider, id)->state().kind(), BookEntryKind::loading);
    EXPECT_TRUE(load->loading());
    EXPECT_EQ(remote->chapterListCalls, 0);

    showBook();
    ASSERT_TRUE(test::spinUntil([&] { return !load->loading(); }));
    EXPECT_TRUE(load->value().has_value());
    EXPECT_EQ(remote->chapterListCalls, 1);
}

TEST_F(BookDataTest, TheManifestReloadsForANewChaptersTimeOnly)
{
    showBook("2026-12-01T10:00:00Z");
    const state::Listener<BookManifestLoad> load = manifest();
    ASSERT_EQ(remote->chapterListCalls, 1);

    // Same chapters time, different title: the entry changes, yet the count has to stay at 1.
    Lecture renamed = book(id);
    renamed.title = QStringLiteral("새 제목");
    renamed.chaptersUpdatedAt = time::parseIso(QStringLiteral("2026-12-01T10:00:00Z"));
    hand.show({ renamed });
    drainEvents();
    EXPECT_EQ(remote->chapterListCalls, 1);

    showBook("2026-12-02T10:00:00Z");
    // Both conditions are needed: the first load is already finished, so loading alone could be
    // false before the second one has begun.
    EXPECT_TRUE(test::spinUntil([&] { return !load->loading() && remote->chapterListCalls == 2; }));
}

TEST_F(BookDataTest, ThePageTableFallsBackToTheLastTableThenToAnUnknownOne)
{
    lookup = Lookup::hangs;
    const state::Listener<BookPagesNotifier> pages = container->listen(bookPagesProvider, id);
    drainEvents();
    // While the entry is still loading there is not even a page count, hence the 0.
    EXPECT_EQ(pages->table(), BookPageTable::unknown(0));

    showBook("2026-12-01T10:00:00Z");
    ASSERT_TRUE(test::spinUntil([&] { return pages->table() == romanTable(); }));

    // A reload that fails with nothing cached keeps the table the reader already has.
    remote->chaptersFailure = failure(500);
    showBook("2026-12-02T10:00:00Z");
    ASSERT_TRUE(test::spinUntil([&] { return remote->chapterListCalls == 2; }));
    // The call is counted when it goes out, so its failure may still be on the way; without this
    // turn the old table could be checked before the failure had any effect.
    drainEvents();
    EXPECT_EQ(pages->table(), romanTable());
}

TEST_F(BookDataTest, AManifestWithoutATableGivesAnUnknownTableOfTheLecturesPages)
{
    // Takes away the four-page table that SetUp put in, so the 12 pages expected below cannot come
    // from it.
    remote->manifest.pages.reset();
    showBook();
    const state::Listener<BookPagesNotifier> pages = container->listen(bookPagesProvider, id);
    ASSERT_TRUE(test::spinUntil([&] { return remote->chapterListCalls == 1; }));
    drainEvents();
    EXPECT_EQ(pages->table(), BookPageTable::unknown(12));
}

TEST_F(BookDataTest, ARetryReloadsTheManifestWhenTheServerAnswered)
{
    const struct
    {
        const char *name;
        int failureStatus; // -1: accepted
        bool accepted;
        int forcedLoads;
    } cases[] = {
        { "accepted", -1, true, 1 },
        { "conflict", 409, false, 1 },
        { "no answer", 0, false, 0 },
    };
    showBook();
    for (const auto &c : cases) {
        state::Listener<BookManifestLoad> load = manifest();
        // Read after manifest() has finished loading, so the first load and the calls of earlier
        // cases are left out of the difference.
        const int calls = remote->chapterListCalls;
        // A negative status means no failure. The 409 is a refusal but still an answer, so it
        // reloads like an accepted retry; status 0 is a lost connection and must not.
        remote->retryFailure = c.failureStatus < 0 ? nullptr : failure(c.failureStatus);

        EXPECT_EQ(await(retryBookChapter(container.get(), id, 2)), c.accepted) << c.name;
        drainEvents();
        EXPECT_TRUE(test::spinUntil([&] { return !load->loading(); })) << c.name;
        // The forced load, then the rebuilt provider's own, which reading it starts.
        EXPECT_EQ(remote->chapterListCalls - calls, c.forcedLoads * 2) << c.name;
    }
}

TEST_F(BookDataTest, ATypedPageResolvesAgainstTheManifestsTable)
{
    // Blank input, or a bare page prefix in either case, ends before the manifest is needed: the
    // book is not shown yet and the call count stays at 0.
    for (const char *blank : { "", "   ", "p.", " P. " })
        EXPECT_EQ(await(resolveBookPageTyped(container.get(), id, QString::fromLatin1(blank))), std::nullopt) << blank;
    EXPECT_EQ(remote->chapterListCalls, 0);

    showBook();
    // The prefix is cut and the label compared without regard to case, so p. II finds ii on page
    // 2. The next line types 2 and gets page 4, since the label wins over the position.
    EXPECT_EQ(await(resolveBookPageTyped(container.get(), id, QStringLiteral("p. II"))), 2);
    EXPECT_EQ(await(resolveBookPageTyped(container.get(), id, QStringLiteral("2"))), 4);
    EXPECT_EQ(await(resolveBookPageTyped(container.get(), id, QStringLiteral("99"))), std::nullopt);
}

TEST_F(BookDataTest, ATypedPageFailsAsUnavailableWhenTheManifestCannotLoad)
{
    // Set before the book is shown, so that the very first load fails and no earlier table can
    // answer. The caller gets an exception here, whereas nullopt means that the typed text names
    // no page.
    remote->chaptersFailure = failure(500);
    showBook();
    EXPECT_THROW(await(resolveBookPageTyped(container.get(), id, QStringLiteral("3"))), BookPagesUnavailable);
}

} // namespace
} // namespace tavoni
