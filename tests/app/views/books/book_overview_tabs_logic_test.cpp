/*
 * Checks how a book's overview becomes the rows and cards of the key points and study check tabs,
 * and which body each tab takes while its data loads or fails. Both layouts join the overview to
 * the chapter list by chapter number, which an entry may lack or which may match no chapter. The
 * expected tables list parts and rows in order, so content, order and omissions are checked
 * together. The body functions take plain flags, so no window or backend is needed.
 */
#include "app/views/books/tabs/book_key_points_logic.h"
#include "app/views/books/tabs/book_study_check_logic.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// The status defaults to done, so a test names one only where it matters.
BookChapter chapterNamed(int chapterNo, const char *title, const char *status = "done")
{
    BookChapter chapter;
    chapter.chapterNo = chapterNo;
    chapter.title = QString::fromUtf8(title);
    chapter.status = QString::fromLatin1(status);
    return chapter;
}

BookOverviewPart partOf(std::optional<int> chapterNo, const char *heading, const char *md)
{
    return BookOverviewPart { chapterNo, QString::fromUtf8(heading), QString::fromUtf8(md) };
}

BookSelfCheckItem itemOf(std::optional<int> chapterNo, const char *question)
{
    return BookSelfCheckItem { chapterNo, QString::fromUtf8(question), QStringLiteral("답") };
}

TEST(BookKeyPointsContentTest, PartsWithTextInOrderHeadedByTheirChapterAndTheContentsOfThoseChapters)
{
    const QList<BookChapter> chapters
        = { chapterNamed(1, "세포의 구조"), chapterNamed(2, "세포 분열"), chapterNamed(3, "유전", "failed") };
    BookOverview overview;
    overview.parts = {
        partOf(1, "", "- 세포막"),
        partOf(2, "분열 요약", " \n\t"),
        partOf(9, "부록", "- 용어"),
        partOf(std::nullopt, "", "- 정리"),
        partOf(1, "세포 더 보기", "- 핵"),
        partOf(3, "유전의 법칙", "- 멘델"),
    };
    const BookKeyPointsContent content = keyPointsContent(chapters, overview);

    // In linked and anchor -1 stands for none. The two differ for number 9, which links to no
    // chapter but keeps its anchor, and for the second part of chapter 1, which links but has no
    // anchor, so that a jump to the chapter has a single target.
    const struct
    {
        int linked;
        const char *label;
        bool divider;
        int anchor;
    } expected[] = {
        { 1, "세포의 구조", false, 1 }, // an empty heading takes its chapter's title
        { -1, "부록", true, 9 }, // a number no chapter has: a plain heading
        { -1, "", true, -1 }, // neither heading nor chapter: none
        { 1, "세포 더 보기", true, -1 }, // the chapter's place is its first part's
        { 3, "유전의 법칙", true, 3 },
    };
    ASSERT_EQ(content.parts.size(), std::size(expected)) << "the blank part is left out";
    for (int i = 0; i < content.parts.size(); ++i) {
        const BookKeyPointsPart &part = content.parts[i];
        EXPECT_EQ(part.linkedChapter, expected[i].linked) << i;
        EXPECT_EQ(part.label, QString::fromUtf8(expected[i].label)) << i;
        EXPECT_EQ(part.divider, expected[i].divider) << i;
        EXPECT_EQ(part.anchorChapter, expected[i].anchor) << i;
    }
    // Leaving out the blank part moves the later ones up: the sixth input is at index 4 here and
    // still has its own text.
    EXPECT_EQ(content.parts[4].md, QStringLiteral("- 멘델"));
    // Chapter 1 is listed once despite its two parts, and chapter 3 is listed although it failed:
    // having text decides, not the status.
    QList<int> toc;
    for (const BookChapter &chapter : content.tocChapters)
        toc.append(chapter.chapterNo);
    EXPECT_EQ(toc, (QList<int> { 1, 3 })) << "chapter 2's only part is blank; 9 is no chapter of the book";
}

TEST(BookKeyPointsBodyTest, TheOverviewsFailureOutranksAndTheCardWaitsForBoth)
{
    // The failure is decided first, so it shows even without the manifest. A manifest not yet
    // there then means loading although the overview has arrived, and only a finished load without
    // an overview means nothing to show.
    const struct
    {
        const char *what;
        bool chapters, overviewLoading, overviewFailed, hasOverview;
        BookKeyPointsBody body;
    } cases[] = {
        { "both there", true, false, false, true, BookKeyPointsBody::card },
        { "the manifest still loads, the overview is there", false, false, false, true, BookKeyPointsBody::loading },
        { "the overview loads", true, true, false, false, BookKeyPointsBody::loading },
        { "the overview failed", true, false, true, false, BookKeyPointsBody::failed },
        { "both failed", false, false, true, false, BookKeyPointsBody::failed },
        { "the book has no overview", true, false, false, false, BookKeyPointsBody::nothing },
    };
    for (const auto &c : cases)
        EXPECT_EQ(bookKeyPointsBody(c.chapters, c.overviewLoading, c.overviewFailed, c.hasOverview), c.body) << c.what;
}

TEST(BookSelfCheckLayoutTest, QuestionsByChapterFailedChaptersAsALineAndUnknownChaptersLast)
{
    const QList<BookChapter> chapters = { chapterNamed(1, "세포의 구조"), chapterNamed(2, "세포 분열", "failed"),
        chapterNamed(3, "유전"), chapterNamed(4, "생태", "processing") };
    BookOverview overview;
    // q1 and q5 belong to the failed chapter 2, so neither gets a row; one line takes the place of
    // both.
    overview.selfCheck = { itemOf(1, "q0"), itemOf(2, "q1"), itemOf(std::nullopt, "q2"), itemOf(1, "q3"),
        itemOf(7, "q4"), itemOf(2, "q5"), itemOf(4, "q6") };
    const BookSelfCheckLayout layout = selfCheckCardLayout(chapters, overview);

    using Kind = BookSelfCheckRowKind;
    // Chapters keep their list order, and chapter 1 gathers q0 and q3. Chapter 3 has no question
    // and gets no row, while chapter 4 keeps its own although it is still processing. The
    // leftovers come last in list order: q2, without a chapter, under number 0, then q4 with its
    // unknown 7. Rows that are not questions have index -1.
    const struct
    {
        Kind kind;
        int chapterNo;
        const char *text;
        int index;
    } expected[] = {
        { Kind::chapter, 1, "세포의 구조", -1 },
        { Kind::item, 1, "q0", 0 },
        { Kind::item, 1, "q3", 3 },
        { Kind::failedChapter, 2, "세포 분열은 정리하지 못해 점검이 없어요 — 다시 정리하면 생겨요", -1 },
        { Kind::chapter, 4, "생태", -1 },
        { Kind::item, 4, "q6", 6 },
        { Kind::item, 0, "q2", 2 },
        { Kind::item, 7, "q4", 4 },
    };
    ASSERT_EQ(layout.rows.size(), std::size(expected));
    for (int i = 0; i < layout.rows.size(); ++i) {
        const BookSelfCheckRow &row = layout.rows[i];
        EXPECT_EQ(row.kind, expected[i].kind) << i;
        EXPECT_EQ(row.chapterNo, expected[i].chapterNo) << i;
        EXPECT_EQ(row.text, QString::fromUtf8(expected[i].text)) << i;
        // The index counts in overview.selfCheck, not in the rows: q3 is in row 2 but has index 3.
        EXPECT_EQ(row.index, expected[i].index) << i << ": a tick is kept under the question's place in the list";
    }
}

TEST(BookSelfCheckLayoutTest, WhichCardsShow)
{
    // The overview card needs more than one chapter and a lead that is not blank. The check card
    // needs a done chapter or a question: two done chapters without questions still show it, and
    // it is missing only in the fourth case, where neither holds.
    const struct
    {
        const char *what;
        QList<BookChapter> chapters;
        const char *lead;
        QList<BookSelfCheckItem> items;
        bool overviewCard, checkCard;
    } cases[] = {
        { "one chapter with a lead", { chapterNamed(1, "가") }, "책 소개", {}, false, true },
        { "two chapters with a lead", { chapterNamed(1, "가"), chapterNamed(2, "나") }, "책 소개", {}, true, true },
        { "two chapters with a blank lead", { chapterNamed(1, "가"), chapterNamed(2, "나") }, " \n ", {}, false, true },
        { "all still written, no questions", { chapterNamed(1, "가", "processing"), chapterNamed(2, "나", "failed") },
            "", {}, false, false },
        { "none done, with questions", { chapterNamed(1, "가", "processing") }, "", { itemOf(1, "q") }, false, true },
    };
    for (const auto &c : cases) {
        BookOverview overview;
        overview.leadMd = QString::fromUtf8(c.lead);
        overview.selfCheck = c.items;
        const BookSelfCheckLayout layout = selfCheckCardLayout(c.chapters, overview);
        EXPECT_EQ(layout.overviewCard, c.overviewCard) << c.what;
        EXPECT_EQ(layout.checkCard, c.checkCard) << c.what;
    }
}

TEST(BookStudyCheckBodyTest, FailuresLoadsAndTheBookWithoutOverview)
{
    using Body = BookStudyCheckBody;
    // The manifest's failure outranks the overview's, as the second row sets both. overviewSettled
    // tells an overview still on its way from one the book does not have: with the chapters there
    // and no overview, false gives loading and true gives empty.
    const struct
    {
        const char *what;
        bool chapters, manifestFailed, overviewSettled, overviewFailed, hasOverview;
        Body body;
    } cases[] = {
        { "the manifest loads", false, false, false, false, false, Body::loading },
        { "the manifest failed", false, true, false, true, false, Body::manifestFailed },
        { "the overview loads", true, false, false, false, false, Body::loading },
        { "the overview failed", true, false, false, true, false, Body::overviewFailed },
        { "no overview", true, false, true, false, false, Body::empty },
        { "both there", true, false, true, false, true, Body::cards },
    };
    for (const auto &c : cases)
        EXPECT_EQ(bookStudyCheckBody(c.chapters, c.manifestFailed, c.overviewSettled, c.overviewFailed, c.hasOverview),
            c.body)
            << c.what;
}

} // namespace
} // namespace tavoni
