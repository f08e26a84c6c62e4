/*
 * Checks the plain logic behind the notes tab without a window: grouping a chapter's blocks by
 * section, wording the lines for unreadable pages, deriving a chapter's state from its status, and
 * polling during a retry. Most checks run through tables of cases, and a failure prints the case
 * it came from. The poll runs on a clock moved by hand, so its ticks can be counted exactly.
 */
#include "app/views/books/tabs/book_notes_logic.h"
#include "app/views/books/tabs/book_retry_poll.h"
#include "tests/doubles/manual_timers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// The fixed chapter number 3 is the first half of the expected anchors such as 3#0.
BookChapter chapterOf(int sections)
{
    BookChapter chapter;
    chapter.chapterNo = 3;
    chapter.status = QStringLiteral("done");
    for (int i = 0; i < sections; ++i)
        chapter.sections.append(BookSection { QStringLiteral("절 %1").arg(i), std::nullopt, std::nullopt });
    return chapter;
}

QList<BookChapterBlock> blocksIn(const QList<std::optional<int>> &sections)
{
    QList<BookChapterBlock> blocks;
    for (const std::optional<int> &section : sections)
        blocks.append(BookChapterBlock::text(QStringLiteral("본문"), section));
    return blocks;
}

// Blocks share a group only while they follow one another with the same section. In the first case
// blocks 1 and 2 join, but block 5, again of section 0, starts a new group with the same anchor. A
// section index at or past the chapter's count keeps its anchor and loses only the heading.
TEST(BookBlockGroupsTest, RunsOfOneSectionGroupUnderTheSectionsAnchor)
{
    const auto none = std::nullopt;
    const struct
    {
        const char *what;
        int sections;
        QList<std::optional<int>> blocks;
        QList<BookBlockGroup> groups;
    } cases[] = {
        { "flat, two of section 0, section 1, flat, section 0 again", 2, { none, 0, 0, 1, none, 0 },
            { { none, "", false, { 0 } }, { 0, "3#0", true, { 1, 2 } }, { 1, "3#1", true, { 3 } },
                { none, "", false, { 4 } }, { 0, "3#0", true, { 5 } } } },
        { "blocks of no section stay apart", 1, { none, none },
            { { none, "", false, { 0 } }, { none, "", false, { 1 } } } },
        { "a section past the chapter's has no heading", 1, { 0, 1, 1 },
            { { 0, "3#0", true, { 0 } }, { 1, "3#1", false, { 1, 2 } } } },
        { "a chapter without sections", 0, { 0 }, { { 0, "3#0", false, { 0 } } } },
        { "no blocks", 2, {}, {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(groupBookBlocks(chapterOf(c.sections), blocksIn(c.blocks)), c.groups) << c.what;
}

TEST(UnreadablePageLinesTest, OnlyPagesOfTheChapterEachByItsLabel)
{
    BookPageTable table;
    table.pageCount = 14;
    table.labelSource = QStringLiteral("pdf");
    // Labels run two behind the page: page 5 sits at index 4 and reads 3. Page 13 has none, and
    // page 14, at index 13, then gets one of blanks, which counts as none.
    for (int page = 1; page <= 14; ++page)
        table.labels.append(page == 13 ? std::nullopt : std::optional<QString>(QString::number(page - 2)));
    table.labels[13] = QStringLiteral("  ");
    table.unreadable = { 2, 5, 13, 14 };

    const QString named = QStringLiteral("원본 p.3는 글을 읽지 못해 이 정리에 반영되지 않았어요");
    const QString unnamed = QStringLiteral("번호 없는 쪽 하나는 글을 읽지 못해 이 정리에 반영되지 않았어요");
    // Both ends of the range count, so page 14 is in and page 2 is out. A line keeps the page
    // number beside the text that shows the label.
    EXPECT_EQ(unreadablePageLines(table, 3, 14),
        (QList<UnreadablePageLine> { { 5, named }, { 13, unnamed }, { 14, unnamed } }));
    EXPECT_EQ(unreadablePageLines(table, 3, 12), (QList<UnreadablePageLine> { { 5, named } }));
    EXPECT_TRUE(unreadablePageLines(table, 6, 12).isEmpty());
    table.labelSource.clear();
    table.labels.clear();
    EXPECT_EQ(unreadablePageLines(table, 1, 3), (QList<UnreadablePageLine> { { 2, unnamed } })) << "no labels known";
}

TEST(BookChapterStateTest, OnlyAFailedChapterTheServerOffersToRedoOffersARetry)
{
    const struct
    {
        const char *status;
        bool canRetry;
        BookChapterState state;
        bool offersRetry;
        bool retrying;
    } cases[] = {
        { "done", true, BookChapterState::done, false, false },
        { "failed", true, BookChapterState::failed, true, false },
        { "failed", false, BookChapterState::failed, false, false },
        { "retry_queued", true, BookChapterState::retrying, false, true },
        { "retrying", false, BookChapterState::retrying, false, true },
        { "summarizing", true, BookChapterState::waiting, false, false },
    };
    for (const auto &c : cases) {
        BookChapter chapter;
        chapter.status = QString::fromLatin1(c.status);
        chapter.canRetry = c.canRetry;
        EXPECT_EQ(bookChapterState(chapter), c.state) << c.status;
        // The server's offer matters only for a failed chapter; a done or summarizing one with
        // canRetry set offers nothing.
        EXPECT_EQ(bookChapterOffersRetry(chapter), c.offersRetry) << c.status << c.canRetry;
        EXPECT_EQ(anyBookChapterRetrying({ chapterOf(0), chapter }), c.retrying) << c.status;
    }
}

TEST(BookRetryPollTest, TicksEveryTwentySecondsWhileAChapterRetriesAndStopsWithItsOwner)
{
    // Declared outside the inner block to outlive the poll and still be asked for pending timers
    // afterwards.
    async::ManualTime time;
    int ticks = 0;
    {
        BookRetryPoll poll([&] { ++ticks; });
        poll.sync(true);
        poll.sync(true);
        EXPECT_EQ(time.timers.pendingCount(), 1) << "one poll however often it is asked";
        time.advance(std::chrono::seconds(19));
        EXPECT_EQ(ticks, 0);
        // 19 + 21 = 40 seconds in all, so the ticks at 20 and 40 both fall due in this step.
        time.advance(std::chrono::seconds(21));
        EXPECT_EQ(ticks, 2);
        poll.sync(false);
        EXPECT_FALSE(poll.running());
        time.advance(std::chrono::seconds(60));
        EXPECT_EQ(ticks, 2);
        // Started again so that a timer is live when the block ends; otherwise the count of 0
        // below would say nothing about the destructor.
        poll.sync(true);
    }
    EXPECT_EQ(time.timers.pendingCount(), 0) << "gone with its owner";
}

} // namespace
} // namespace tavoni
