/*
 * Stores book chapter lists, overviews and chapter summaries in a real database and checks what
 * the queries return. Manifests and overviews are keyed by lecture id, summaries by lecture id and
 * chapter number together. Storing a row whose key is already present replaces the old row, which
 * is why the tests compare both counts and contents. The delete test fills two books and shows
 * that removing rows of one leaves the other readable.
 */
#include "tests/app/data/collections_fixture.h"

#include "app/data/embedded_json.h"

#include <QJsonArray>

namespace tavoni::test {
namespace {

// Leaves the list stamp unset, so a test that needs one assigns it before storing.
BookManifestEntity manifest(const QString &lectureId, const QString &json)
{
    BookManifestEntity row;
    row.lectureId = lectureId;
    row.manifestJson = json;
    return row;
}

// Both JSON columns get an empty array, so only the lead text tells two overviews of a book apart.
BookOverviewEntity overview(const QString &lectureId, const QString &leadMd)
{
    BookOverviewEntity row;
    row.lectureId = lectureId;
    row.leadMd = leadMd;
    row.partsJson = QStringLiteral("[]");
    row.selfCheckJson = QStringLiteral("[]");
    return row;
}

// Figures are left at their default; together, the book and chapter number decide whether a second
// store replaces the first.
BookChapterSummaryEntity summary(const QString &lectureId, std::int64_t chapterNo, const QString &blocksJson)
{
    BookChapterSummaryEntity row;
    row.lectureId = lectureId;
    row.chapterNo = chapterNo;
    row.blocksJson = blocksJson;
    return row;
}

// Adds nothing of its own but gives these tests their suite name. Each test gets a new fixture
// object and so an empty database.
class BookCollectionsTest : public CollectionsTest
{
};

TEST_F(BookCollectionsTest, ABookKeepsOneChapterListAndOneOverviewTheLastStored)
{
    // The id is kept to compare with later, since replacement is expected to give the row a new
    // one.
    const std::int64_t firstList = stored(manifest(QStringLiteral("B1"), QStringLiteral(R"({"version":1})"))).id;
    stored(manifest(QStringLiteral("B2"), QStringLiteral(R"({"version":1})")));
    BookManifestEntity secondList = manifest(QStringLiteral("B1"), QStringLiteral(R"({"version":2})"));
    // Only the second list has a stamp, so reading it back proves that the whole row was replaced,
    // not just its JSON.
    secondList.listStamp = at(3);
    const std::int64_t secondListId = stored(secondList).id;
    stored(overview(QStringLiteral("B1"), QStringLiteral("first")));
    stored(overview(QStringLiteral("B1"), QStringLiteral("second")));

    // Three stores leave two rows: one for B2 and the later of the two for B1.
    EXPECT_EQ(count<BookManifestEntity>(), 2);
    const auto list = BookManifestQueries::getByLectureId(*database, QStringLiteral("B1"));
    // Stops the test here if the row is missing, because the following lines dereference it.
    ASSERT_TRUE(list);
    EXPECT_NE(list->id, firstList);
    EXPECT_EQ(list->id, secondListId);
    EXPECT_EQ(list->manifestJson, QStringLiteral(R"({"version":2})"));
    EXPECT_EQ(list->listStamp, at(3));
    EXPECT_EQ(count<BookOverviewEntity>(), 1);
    EXPECT_EQ(BookOverviewQueries::getByLectureId(*database, QStringLiteral("B1"))->leadMd, QStringLiteral("second"));
    EXPECT_FALSE(BookOverviewQueries::getByLectureId(*database, QStringLiteral("B2")));
}

TEST_F(BookCollectionsTest, ChapterSummariesAreOnePerChapterOfABook)
{
    stored(summary(QStringLiteral("B1"), 1, QStringLiteral("[1]")));
    stored(summary(QStringLiteral("B1"), 2, QStringLiteral("[2]")));
    // Shares chapter number 2 with a B1 row. It must survive the replacement below, which a key on
    // the chapter number alone would not allow.
    stored(summary(QStringLiteral("B2"), 2, QStringLiteral("[other]")));
    BookChapterSummaryEntity again = summary(QStringLiteral("B1"), 2, QStringLiteral("[2, again]"));
    // An empty array is turned into no value, so the column reads back as none rather than as
    // "[]".
    again.figuresJson = jsonArrayOrNone(QJsonArray());
    const std::int64_t replaced = stored(again).id;

    // Four stores, one of them a replacement, leave chapters 1 and 2 of B1 and chapter 2 of B2.
    EXPECT_EQ(count<BookChapterSummaryEntity>(), 3);
    const auto chapter = BookChapterSummaryQueries::getByLectureIdChapterNo(*database, QStringLiteral("B1"), 2);
    ASSERT_TRUE(chapter);
    EXPECT_EQ(chapter->id, replaced);
    EXPECT_EQ(chapter->blocksJson, QStringLiteral("[2, again]"));
    EXPECT_EQ(chapter->figuresJson, std::nullopt);
    EXPECT_EQ(BookChapterSummaryQueries::getByLectureIdChapterNo(*database, QStringLiteral("B1"), 1)->blocksJson,
        QStringLiteral("[1]"));
    // A book that has chapters still yields nothing for a chapter number it lacks.
    EXPECT_FALSE(BookChapterSummaryQueries::getByLectureIdChapterNo(*database, QStringLiteral("B1"), 3));
    EXPECT_EQ(BookChapterSummaryQueries::ofLecture(*database, QStringLiteral("B1")).size(), 2u);
}

TEST_F(BookCollectionsTest, DeletesReachOnlyTheNamedBookAndChapter)
{
    stored(manifest(QStringLiteral("B1"), QStringLiteral("{}")));
    stored(manifest(QStringLiteral("B2"), QStringLiteral("{}")));
    stored(overview(QStringLiteral("B1"), QStringLiteral("lead")));
    stored(overview(QStringLiteral("B2"), QStringLiteral("lead")));
    // Six summaries in all, with the same chapter numbers in both books, so a delete that ignored
    // the book would show up in the counts.
    for (const char *book : { "B1", "B2" }) {
        for (std::int64_t chapter : { 1, 2, 3 })
            stored(summary(QString::fromLatin1(book), chapter, QStringLiteral("[]")));
    }

    database->writeTxn([&](db::WriteTxn &txn) {
        EXPECT_TRUE(BookChapterSummaryQueries::deleteByLectureIdChapterNo(*database, txn, QStringLiteral("B2"), 3));
        // The repeated delete finds nothing, which shows that a delete is already visible to later
        // steps of the same transaction.
        EXPECT_FALSE(BookChapterSummaryQueries::deleteByLectureIdChapterNo(*database, txn, QStringLiteral("B2"), 3));
        EXPECT_TRUE(BookManifestQueries::deleteByLectureId(*database, txn, QStringLiteral("B1")));
        EXPECT_FALSE(BookManifestQueries::deleteByLectureId(*database, txn, QStringLiteral("B1")));
        // Returns the number of rows removed. It is still 3 after chapter 3 of B2 was deleted,
        // since that row belonged to the other book.
        EXPECT_EQ(BookChapterSummaryQueries::deleteOfLecture(*database, txn, QStringLiteral("B1")), 3);
        EXPECT_TRUE(BookOverviewQueries::deleteByLectureId(*database, txn, QStringLiteral("B1")));
    });

    EXPECT_TRUE(BookManifestQueries::getByLectureId(*database, QStringLiteral("B2")));
    EXPECT_TRUE(BookOverviewQueries::getByLectureId(*database, QStringLiteral("B2")));
    EXPECT_FALSE(BookOverviewQueries::getByLectureId(*database, QStringLiteral("B1")));
    EXPECT_TRUE(BookChapterSummaryQueries::ofLecture(*database, QStringLiteral("B1")).empty());
    // Collects the chapter numbers themselves, because a size of 2 would not tell which chapter
    // was removed.
    std::vector<std::int64_t> chapters;
    for (const auto &row : BookChapterSummaryQueries::ofLecture(*database, QStringLiteral("B2")))
        chapters.push_back(row.chapterNo);
    EXPECT_EQ(chapters, (std::vector<std::int64_t> { 1, 2 }));
}

} // namespace
} // namespace tavoni::test
