/*
 * Checks how a book's entry state moves, first as a plain function and then through live
 * providers. The table test feeds a current state and a detail entry to bookEntryTransition and
 * compares the result. The fixture tests drive the same states from outside, by changing the
 * lecture list, the lookup's answer or the signed-in user, and kindNow() lets pending events run
 * before it reads the outcome. The last two tests follow the per-book address sources, which such
 * changes can replace or cancel.
 */
#include "app/providers/book/book_entry_state.h"
#include "platform/time/iso8601.h"
#include "tests/app/providers/book/book_provider_fixture.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using test::drainEvents;

// Cards made here differ in status alone, so the case that expects the archived card fails if the
// transition kept the completed one.
Lecture lectureCard(const char *status)
{
    Lecture lecture;
    lecture.id = QStringLiteral("b1");
    lecture.status = QString::fromLatin1(status);
    lecture.sourceType = QStringLiteral("pdf");
    return lecture;
}

TEST(BookEntryTransition, FollowsTheDetailEntryAsTheTableSays)
{
    const Lecture card = lectureCard("completed");
    const BookEntryState present = BookEntryState::present(card, true);
    const BookEntryState loading = BookEntryState::loading();
    const BookEntryState gone = BookEntryState::gone();
    const BookEntryState unreachable = BookEntryState::unreachable();
    const DetailEntry resolved = DetailEntry::resolvedFrom(card);
    const DetailEntry archived = DetailEntry::resolvedFrom(lectureCard("archived"));
    // Resolved but without a lecture to show, which is why the two cases that use it expect the
    // current state back, be it loading or present.
    const DetailEntry sample = DetailEntry::resolved(false, true, std::nullopt);
    const struct
    {
        const char *name;
        BookEntryState current;
        DetailEntry entry;
        BookEntryState expected;
    } cases[] = {
        { "not found from loading", loading, DetailEntry::notFound(), gone },
        { "not found from present", present, DetailEntry::notFound(), gone },
        { "gone is final", gone, resolved, gone },
        { "resolved from loading", loading, resolved, present },
        { "resolved from unreachable", unreachable, resolved, present },
        { "archived is present but not active", present, archived,
            BookEntryState::present(lectureCard("archived"), false) },
        { "sample lecture leaves loading", loading, sample, loading },
        { "sample lecture leaves present", present, sample, present },
        { "pending leaves present", present, DetailEntry::pending(), present },
        { "pending leaves unreachable", unreachable, DetailEntry::pending(), unreachable },
        { "failed from loading", loading, DetailEntry::failed(), unreachable },
        { "failed keeps present", present, DetailEntry::failed(), present },
        { "failed keeps unreachable", unreachable, DetailEntry::failed(), unreachable },
    };
    for (const auto &c : cases)
        EXPECT_EQ(bookEntryTransition(c.current, c.entry), c.expected) << c.name;
}

class BookEntryTest : public test::BookProviderFixture
{
};

TEST_F(BookEntryTest, AnUnreachableBookShowsOnceTheListBringsItAndStaysShownWhenALaterLookupFails)
{
    open();
    EXPECT_EQ(kindNow(), BookEntryKind::unreachable);

    hand.show({ book(QStringLiteral("b1")) });
    ASSERT_EQ(kindNow(), BookEntryKind::present);
    EXPECT_TRUE(entry->state().active());

    // The list loses the lecture and the server cannot be asked: the last known lecture stays.
    const int before = lookups;
    hand.show({});
    EXPECT_EQ(kindNow(), BookEntryKind::present);
    // Without a new lookup the present state would prove little: the count shows that one was
    // asked for, and lookUp never returns a lecture.
    EXPECT_GT(lookups, before);
    EXPECT_EQ(entry->state().lecture()->id, QStringLiteral("b1"));
}

TEST_F(BookEntryTest, AGoneBookStaysGoneUntilTheUserChanges)
{
    // Set before open(), because lookUp reads this field when it runs and opening the entry leads
    // to the lookup.
    lookup = Lookup::notFound;
    open();
    ASSERT_EQ(kindNow(), BookEntryKind::gone);

    hand.show({ book(QStringLiteral("b1")) });
    EXPECT_EQ(kindNow(), BookEntryKind::gone);

    // Gone is final only for one user: the next user starts from loading, not from the former
    // answer.
    hand.auth.set(AuthPhase::authenticated, QStringLiteral("user-b"));
    EXPECT_EQ(kindNow(), BookEntryKind::loading);

    // Loading until the detail entry changes again.
    hand.show({ book(QStringLiteral("b1"), QStringLiteral("processing")) });
    EXPECT_EQ(kindNow(), BookEntryKind::present);
}

TEST_F(BookEntryTest, ANewProcessingDropsTheBooksAddressesAndTheTrashDoesNot)
{
    Lecture processing = book(QStringLiteral("b1"), QStringLiteral("processing"));
    hand.show({ processing });
    open();
    ASSERT_EQ(kindNow(), BookEntryKind::present);
    BookImageUrls &urls = *container->read(bookImageUrlsProvider)->get();
    // Holding the shared pointer keeps the first source alive, so a new one cannot land at the
    // same address and pass for it by chance.
    const std::shared_ptr<BookUrlSource> first = urls.sourceOf(QStringLiteral("b1"));

    Lecture completed = processing;
    completed.status = QStringLiteral("completed");
    completed.completedAt = time::parseIso(QStringLiteral("2026-12-01T10:00:00Z"));
    hand.show({ completed });
    ASSERT_EQ(kindNow(), BookEntryKind::present);
    const std::shared_ptr<BookUrlSource> second = urls.sourceOf(QStringLiteral("b1"));
    EXPECT_NE(second, first);

    Lecture archived = completed;
    archived.status = QStringLiteral("archived");
    hand.show({ archived });
    ASSERT_EQ(kindNow(), BookEntryKind::present);
    EXPECT_FALSE(entry->state().active());
    EXPECT_EQ(urls.sourceOf(QStringLiteral("b1")), second);
    // Back from the trash with the same status and completion time as before, so the source made
    // for the completed book still fits.
    hand.show({ completed });
    drainEvents();
    EXPECT_EQ(urls.sourceOf(QStringLiteral("b1")), second);
}

TEST_F(BookEntryTest, AUserChangeDisposesTheAddressRegistryAndCancelsItsRequests)
{
    BookImageUrls *urls = container->read(bookImageUrlsProvider)->get();
    // The token is copied out now because the registry behind urls goes with the user. After the
    // change the test reads the provider again instead of using the old pointer.
    const async::CancelToken token = urls->sourceOf(QStringLiteral("b1"))->cancelToken();

    hand.auth.set(AuthPhase::authenticated, QStringLiteral("user-b"));
    drainEvents();

    EXPECT_TRUE(token.isCancelled());
    EXPECT_FALSE(
        container->read(bookImageUrlsProvider)->get()->sourceOf(QStringLiteral("b1"))->cancelToken().isCancelled());
}

} // namespace
} // namespace tavoni
