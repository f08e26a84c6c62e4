/*
 * Tests the write step of a list refresh on a local database, with the race it has to survive
 * played out by hand. A batch is read and merged first, rows are then changed as another writer
 * would change them, and the batch is written last, in one transaction. The fixture keeps reading
 * and writing apart so that a test can act in between. The tests settle which side wins for a
 * field, and that purged lectures and writes no longer wanted leave no trace.
 */
#include "app/services/library/lecture_merge.h"
#include "app/services/library/lecture_refresh_write.h"
#include "app/services/session/purged_lectures.h"
#include "tests/app/data/local_database_fixture.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

const time::Instant t0 = time::Instant::fromSeconds(1700000000);

// The opened stamp is left unset while the list fields are marked known, so by default this record
// has nothing to say about opening but would replace a stored gist.
Lecture incoming(const QString &id)
{
    Lecture lecture;
    lecture.id = id;
    lecture.title = QStringLiteral("서버 제목");
    lecture.createdAt = t0;
    lecture.status = QStringLiteral("completed");
    lecture.listGist = QStringLiteral("목록의 요지");
    lecture.listFieldsKnown = true;
    return lecture;
}

LectureEntity storedRow(const QString &id)
{
    LectureEntity row;
    row.serverId = id;
    row.title = QStringLiteral("저장된 제목");
    row.createdAt = t0;
    row.status = QStringLiteral("completed");
    return row;
}

// The write step of a list refresh: its rows were read and merged before the write transaction, and other
// writers may have stored rows in between.
class LectureRefreshWriteTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        test::LocalDatabaseTest::SetUp();
        initialized();
    }

    /// Reads and merges as the refresh does before its transaction.
    LectureRefreshBatch batchFor(const QList<Lecture> &parsed)
    {
        QStringList ids;
        for (const Lecture &lecture : parsed)
            ids << lecture.id;
        // An id without a stored row is merged as a new one here, even if a row for it appears
        // before the write. The last two members start empty, and a test fills in staleIds or
        // listFieldsWrittenSince afterwards.
        return { parsed, mergeWithLocal(parsed, storedLecturesByServerId(ids)), {}, {} };
    }

    // The predicate is passed into the transaction instead of being asked before it, so the
    // decision to write is made together with the write.
    std::vector<LectureEntity> write(
        LectureRefreshBatch batch, std::function<bool()> stillWanted = [] { return true; })
    {
        db::Database &database = LocalDatabase::instance();
        return database.writeTxn([&](db::WriteTxn &txn) { return writeRefreshBatch(txn, batch, stillWanted); });
    }

    std::vector<LectureEntity> rowsOf(const QString &id) const
    {
        return LocalDatabase::instance()
            .collection<LectureEntity>()
            .query()
            .where(LectureQueries::serverIdEqualTo(id))
            .findAll();
    }
    // A missing or duplicate row fails the test but does not stop it, so an empty entity is
    // returned instead of calling front() on an empty vector.
    LectureEntity row(const QString &id) const
    {
        const std::vector<LectureEntity> rows = rowsOf(id);
        EXPECT_EQ(rows.size(), 1u) << id.toStdString();
        return rows.empty() ? LectureEntity {} : rows.front();
    }
};

TEST_F(LectureRefreshWriteTest, what_other_writers_stored_since_the_read_survives_the_write)
{
    // Each id stands for one race. "inserted" has no row when the batch is read, so its merged
    // entity counts as new although a row exists by the time of the write.
    const QString inserted = QStringLiteral("inserted"), unopened = QStringLiteral("unopened"),
                  openedByServer = QStringLiteral("opened-by-server"), fetched = QStringLiteral("fetched-one-by-one"),
                  listed = QStringLiteral("only-listed");
    for (const QString &id : { unopened, openedByServer, fetched, listed })
        stored(storedRow(id));
    Lecture sentOpened = incoming(openedByServer);
    // Later than the t0 + 5s stored locally below. A stamp the server sent replaces the local one,
    // while the missing stamp of "unopened" must not wipe it.
    sentOpened.openedAt = t0 + 30s;
    LectureRefreshBatch batch
        = batchFor({ incoming(inserted), incoming(unopened), sentOpened, incoming(fetched), incoming(listed) });
    // Marks the list fields of this lecture as newer than the batch. "only-listed" gets the same
    // stored fields below but is not named here, so there the batch's values win.
    batch.listFieldsWrittenSince = { fetched };

    // Meanwhile: the first sync stores the new lecture, the lectures are opened, list fields arrive one by one.
    LectureEntity other = storedRow(inserted);
    // The server record has no such field, so its survival shows that the write merged into the
    // row it found and did not overwrite it.
    other.lastPlayedAt = t0 + 9s;
    const std::int64_t insertedId = stored(other).id;
    for (const QString &id : { unopened, openedByServer }) {
        LectureEntity opened = row(id);
        opened.openedAt = t0 + 5s;
        stored(opened);
    }
    for (const QString &id : { fetched, listed }) {
        LectureEntity withFields = row(id);
        withFields.listGist = QStringLiteral("하나씩 받은 요지");
        withFields.isRecording = true;
        withFields.listFieldsKnown = true;
        stored(withFields);
    }

    const std::vector<LectureEntity> written = write(batch);

    ASSERT_EQ(written.size(), 5u);
    ASSERT_EQ(rowsOf(inserted).size(), 1u);
    // The same database id proves that the row inserted meanwhile was updated, not replaced by
    // another.
    EXPECT_EQ(row(inserted).id, insertedId);
    EXPECT_EQ(row(inserted).title.value(), QStringLiteral("서버 제목"));
    EXPECT_EQ(row(inserted).lastPlayedAt, t0 + 9s);
    EXPECT_EQ(row(unopened).openedAt, t0 + 5s);
    EXPECT_EQ(row(openedByServer).openedAt, t0 + 30s);
    EXPECT_EQ(row(fetched).listGist, QStringLiteral("하나씩 받은 요지"));
    EXPECT_TRUE(row(fetched).isRecording);
    EXPECT_EQ(row(listed).listGist, QStringLiteral("목록의 요지"));
    EXPECT_FALSE(row(listed).isRecording);
}

TEST_F(LectureRefreshWriteTest, a_purged_lecture_or_an_unwanted_write_stores_and_deletes_nothing)
{
    const QString purged = QStringLiteral("purged-by-write-test");
    // The mark is set through a static call and is not taken back here, hence an id peculiar to
    // this test.
    PurgedLectures::mark(purged);
    const std::int64_t staleId = stored(storedRow(QStringLiteral("stale"))).id;

    LectureRefreshBatch batch = batchFor({ incoming(purged), incoming(QStringLiteral("kept")) });
    batch.staleIds = { staleId };
    // The same batch is tried twice. The refused attempt must neither insert "kept" nor delete
    // "stale"; the accepted one then shows that the batch would have done both.
    LectureRefreshBatch unwanted = batch;

    EXPECT_TRUE(write(unwanted, [] { return false; }).empty());
    EXPECT_TRUE(rowsOf(QStringLiteral("kept")).empty());
    EXPECT_EQ(rowsOf(QStringLiteral("stale")).size(), 1u);

    const std::vector<LectureEntity> written = write(batch);
    // Two records went in and one row comes out: the purged lecture is dropped during the write,
    // although it was merged like the other.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front().serverId.value(), QStringLiteral("kept"));
    EXPECT_TRUE(rowsOf(purged).empty());
    EXPECT_TRUE(rowsOf(QStringLiteral("stale")).empty());
}

} // namespace
} // namespace tavoni
