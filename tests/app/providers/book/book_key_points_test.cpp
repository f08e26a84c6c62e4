/*
 * Checks when a book counts as having key points, judged from the chapter manifest and the
 * overview that the fake remote serves. The table test runs its cases against one container, so it
 * drops the listener and the loaded manifest between them. The second test holds the remote's
 * answers and releases them one by one to see the state in between.
 */
#include "app/providers/book/book_view_provider.h"
#include "tests/app/providers/book/book_provider_fixture.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

BookChapter chapterNo(int number)
{
    BookChapter chapter;
    chapter.chapterNo = number;
    chapter.title = QStringLiteral("%1장").arg(number);
    chapter.status = QStringLiteral("done");
    return chapter;
}

class BookKeyPointsTest : public test::BookProviderFixture
{
};

TEST_F(BookKeyPointsTest, AvailabilityFollowsTheManifestAndTheOverview)
{
    const auto failure = std::make_exception_ptr(std::runtime_error("서버 오류"));
    // The part's body is only spaces and a line break, so this overview has a part and still no
    // key points.
    BookOverview blankParts;
    blankParts.parts = { { 1, QStringLiteral("1장"), QStringLiteral("  \n") } };
    BookOverview withParts;
    withParts.parts = { { 1, QStringLiteral("1장"), QStringLiteral("- 핵심") } };
    const struct
    {
        const char *name;
        int chapters;
        std::exception_ptr manifestFailure;
        std::optional<BookOverview> overview;
        // A failed overview load does not rule key points out, unlike an overview that arrives
        // empty, so that case expects present.
        std::exception_ptr overviewFailure;
        BookKeyPointsAvailability expected;
    } cases[] = {
        { "one chapter", 1, nullptr, withParts, nullptr, BookKeyPointsAvailability::absent },
        { "manifest failed", 2, failure, withParts, nullptr, BookKeyPointsAvailability::absent },
        { "overview failed", 2, nullptr, std::nullopt, failure, BookKeyPointsAvailability::present },
        { "no overview", 2, nullptr, std::nullopt, nullptr, BookKeyPointsAvailability::absent },
        { "only blank parts", 2, nullptr, blankParts, nullptr, BookKeyPointsAvailability::absent },
        { "key points", 2, nullptr, withParts, nullptr, BookKeyPointsAvailability::present },
    };
    hand.show({ book(QStringLiteral("b1")) });
    for (const auto &c : cases) {
        remote->manifest.chapters.clear();
        for (int number = 1; number <= c.chapters; ++number)
            remote->manifest.chapters.append(chapterNo(number));
        remote->chaptersFailure = c.manifestFailure;
        remote->overviewAnswer = c.overview;
        remote->overviewFailure = c.overviewFailure;
        // Key points already count as present while the overview loads, so the wait below also
        // asks for a call beyond this count. Cases with one chapter or a failed manifest skip
        // that, as their answer needs no overview.
        const int overviewCalls = remote->overviewCalls;
        state::Listener<BookKeyPointsNotifier> keyPoints
            = container->listen(bookHasKeyPointsProvider, QStringLiteral("b1"));
        EXPECT_TRUE(test::spinUntil([&] {
            return keyPoints->availability() == c.expected
                && (c.chapters < 2 || c.manifestFailure || remote->overviewCalls > overviewCalls);
        })) << c.name;
        // Nothing shares the next case's loads.
        keyPoints.reset();
        container->invalidate(bookManifestProvider, QStringLiteral("b1"));
        test::drainEvents();
    }
}

TEST_F(BookKeyPointsTest, KeyPointsCountAsPresentWhileTheOverviewLoads)
{
    remote->manifest.chapters = { chapterNo(1), chapterNo(2) };
    remote->holdOthers = true;
    hand.show({ book(QStringLiteral("b1")) });
    const state::Listener<BookKeyPointsNotifier> keyPoints
        = container->listen(bookHasKeyPointsProvider, QStringLiteral("b1"));
    // The manifest is the oldest held answer; the overview is asked for once its two chapters are
    // in.
    remote->releaseOldest();
    ASSERT_TRUE(test::spinUntil([&] { return remote->overviewCalls == 1; }));
    test::drainEvents();
    EXPECT_EQ(keyPoints->availability(), BookKeyPointsAvailability::present);

    // Cleared before the release, so the held call ends without an overview and present turns to
    // absent.
    remote->overviewAnswer.reset();
    remote->releaseOldest();
    EXPECT_TRUE(test::spinUntil([&] { return keyPoints->availability() == BookKeyPointsAvailability::absent; }));
}

} // namespace
} // namespace tavoni
