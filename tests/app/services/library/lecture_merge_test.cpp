/*
 * Checks the rules a list refresh is built on without a database or a server: merging server
 * records into stored rows, picking out rows to delete, and deciding whether a refresh is due. The
 * merge tests start from one stored row and one incoming record that share an id and an epoch,
 * with the record dated later, so by default the record's progress wins. A case changes its copy
 * of the record and then the expected row, so it states just its difference from that default.
 */
#include "app/services/library/lecture_merge.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

const time::Instant t0 = time::Instant::fromSeconds(1700000000);

// The values differ from the incoming record's wherever the merge has to choose, so a field taken
// from the wrong side shows. The epoch is the exception: it is 2 on both sides, which leaves the
// progress time, t0 + 60s here, to decide.
LectureEntity storedRow()
{
    LectureEntity row;
    row.id = 7;
    row.serverId = QStringLiteral("task-1");
    row.title = QStringLiteral("저장된 제목");
    row.folderId = QStringLiteral("folder-a");
    row.createdAt = t0;
    row.status = QStringLiteral("processing");
    row.processProgress = 0.6;
    row.failureMessage = QStringLiteral("저장된 안내");
    row.failureAction = QStringLiteral("retry");
    row.delayNotifiedAt = t0;
    row.progressEpoch = 2;
    row.lastProgressAt = t0 + 60s;
    row.notesUpdatedAt = t0 + 1s;
    row.openedAt = t0 + 2s;
    row.pageCount = 12;
    row.listGist = QStringLiteral("저장된 요지");
    row.isRecording = true;
    row.listFieldsKnown = true;
    row.lastPlayedAt = t0 + 3s;
    row.resultDownloaded = true;
    return row;
}

// Leaves the failure fields, the notes and opened stamps, the page count and the list fields
// unset. The default case therefore shows both kinds of absence: the one that clears a stored
// value and the one that keeps it.
Lecture incomingRecord()
{
    Lecture lecture;
    lecture.id = QStringLiteral("task-1");
    lecture.title = QStringLiteral("새 제목");
    lecture.folderId = QStringLiteral("folder-b");
    lecture.createdAt = t0 + 10s;
    lecture.status = QStringLiteral("completed");
    lecture.processProgress = 1;
    lecture.progressEpoch = 2;
    lecture.lastProgressAt = t0 + 120s;
    return lecture;
}

TEST(LectureMergeTest, mergesOneRecordIntoTheStoredRow)
{
    struct Case
    {
        const char *name;
        std::function<void(Lecture &)> incoming;
        std::function<void(LectureEntity &)> expect;
    };
    // The expected row is first filled in as if the incoming snapshot had won, so this puts all
    // seven progress fields back. They stand or fall together: a stored status beside an incoming
    // failure message would fail the comparison.
    const auto keepsStoredProgress = [](LectureEntity &row) {
        const LectureEntity stored = storedRow();
        row.status = stored.status;
        row.processProgress = stored.processProgress;
        row.failureMessage = stored.failureMessage;
        row.failureAction = stored.failureAction;
        row.delayNotifiedAt = stored.delayNotifiedAt;
        row.progressEpoch = stored.progressEpoch;
        row.lastProgressAt = stored.lastProgressAt;
    };
    // With the stored time at t0 + 60s, an incoming t0 + 60s is accepted and t0 + 59s is refused,
    // so a tie goes to the record. The epoch is compared first: 1 loses to 2 despite its later
    // time, and 3 wins with no time at all.
    const Case cases[] = {
        { "same epoch, later time: the whole incoming snapshot", [](Lecture &) {}, [](LectureEntity &) {} },
        { "same epoch, equal time: accepted", [](Lecture &in) { in.lastProgressAt = t0 + 60s; },
            [](LectureEntity &row) { row.lastProgressAt = t0 + 60s; } },
        { "same epoch, earlier time: stored snapshot stays, other fields taken",
            [](Lecture &in) { in.lastProgressAt = t0 + 59s; }, keepsStoredProgress },
        { "same epoch, incoming undated while stored dated: stored snapshot stays",
            [](Lecture &in) { in.lastProgressAt.reset(); }, keepsStoredProgress },
        { "lower epoch with a later time: stored snapshot stays", [](Lecture &in) { in.progressEpoch = 1; },
            keepsStoredProgress },
        { "higher epoch with no time: the whole incoming snapshot",
            [](Lecture &in) {
                in.progressEpoch = 3;
                in.lastProgressAt.reset();
            },
            [](LectureEntity &row) {
                row.progressEpoch = 3;
                row.lastProgressAt.reset();
            } },
        { "null folder clears the stored one", [](Lecture &in) { in.folderId.reset(); },
            [](LectureEntity &row) { row.folderId.reset(); } },
        { "nullable stamps sent keep nothing stored",
            [](Lecture &in) {
                in.notesUpdatedAt = t0 + 30s;
                in.openedAt = t0 + 31s;
                in.pageCount = 3;
            },
            [](LectureEntity &row) {
                row.notesUpdatedAt = t0 + 30s;
                row.openedAt = t0 + 31s;
                row.pageCount = 3;
            } },
        { "list fields sent replace the stored ones",
            [](Lecture &in) {
                // This flag tells a record that says "no gist" from one that never carried the
                // list fields. With it set, the null gist and the false recording flag replace the
                // stored values; the other cases leave it unset and expect the stored ones to
                // stay.
                in.listFieldsKnown = true;
                in.listGist.reset();
                in.isRecording = false;
            },
            [](LectureEntity &row) {
                row.listGist.reset();
                row.isRecording = false;
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lecture incoming = incomingRecord();
        c.incoming(incoming);
        const LectureEntity stored = storedRow();
        const auto merged = mergeWithLocal({ incoming }, { { stored.serverId, stored } });
        ASSERT_EQ(merged.size(), 1u);

        // Taken from the record; the absent stamps and list fields stay; the device's own properties stay.
        LectureEntity expected = stored;
        expected.title = QStringLiteral("새 제목");
        expected.folderId = QStringLiteral("folder-b");
        expected.createdAt = t0 + 10s;
        expected.status = QStringLiteral("completed");
        expected.processProgress = 1;
        // The record holds none of these three, yet the stored ones go, because they belong to the
        // progress snapshot that has just been replaced.
        expected.failureMessage.reset();
        expected.failureAction.reset();
        expected.delayNotifiedAt.reset();
        expected.lastProgressAt = t0 + 120s;
        // Runs after the defaults so that a case can override them; keepsStoredProgress depends on
        // this order.
        c.expect(expected);
        // Comparing as Lecture values covers what that type carries. The database id, which ties
        // the result to the existing row, has to be checked on the row itself.
        EXPECT_EQ(lectureFromRow(merged.front()), lectureFromRow(expected));
        EXPECT_EQ(merged.front().id, 7);
        EXPECT_EQ(merged.front().lastPlayedAt, stored.lastPlayedAt);
    }
}

// The map holds task-1 alone, so task-2 finds no match and gets the automatic id, to be assigned
// on insert. Reading the new row back must give the record unchanged, tags included.
TEST(LectureMergeTest, aNewIdBecomesANewRowThatReadsBackAsTheRecord)
{
    Lecture incoming = incomingRecord();
    incoming.id = QStringLiteral("task-2");
    incoming.listGist = QStringLiteral("요지");
    incoming.listFieldsKnown = true;
    incoming.tags = QStringList { QStringLiteral("물리") };
    const LectureEntity stored = storedRow();
    const auto merged = mergeWithLocal({ incoming }, { { stored.serverId, stored } });
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged.front().id, db::kAutoId);
    EXPECT_EQ(lectureFromRow(merged.front()), incoming);
}

TEST(LectureMergeTest, staleRowsAreAbsentFailedOrCanceledOnly)
{
    const auto row = [](const char *id, const char *status, bool deletedHere = false) {
        LectureEntity entity = storedRow();
        entity.serverId = QString::fromLatin1(id);
        entity.status = QString::fromLatin1(status);
        if (deletedHere)
            entity.localDeletedAt = t0;
        return entity;
    };
    // Beside the two rows to be deleted, each row here is spared for one reason: still listed,
    // completed, the sample lecture, or already marked deleted on this device.
    const std::vector<LectureEntity> stored { row("gone-failed", "failed"), row("gone-canceled", "canceled"),
        row("listed-failed", "failed"), row("gone-completed", "completed"), row("sample_lecture", "failed"),
        row("deleted-here", "failed", true) };
    QStringList ids;
    for (const LectureEntity &entity : staleTerminalRows(stored, { QStringLiteral("listed-failed") }))
        ids.append(entity.serverId);
    EXPECT_EQ(ids, (QStringList { QStringLiteral("gone-failed"), QStringLiteral("gone-canceled") }));
}

TEST(LectureMergeTest, refreshIsDueByMonotonicAge)
{
    struct Case
    {
        bool force;
        std::optional<std::chrono::microseconds> last;
        std::chrono::microseconds now;
        bool due;
    };
    // Without force the copy must be older than 300 s: 300 s is not due, 301 s is. With force 5 s
    // is enough, and 4.9 s is not. No earlier refresh means due at once, and a last time ahead of
    // now (100 s against 0 s) means not due.
    const Case cases[] = {
        { false, std::nullopt, 0s, true },
        { false, 0s, 300s, false },
        { false, 0s, 301s, true },
        { true, 0s, 4900ms, false },
        { true, 0s, 5s, true },
        { false, 100s, 0s, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "force " << c.force << " now " << c.now.count());
        EXPECT_EQ(shouldRefreshFromServer(c.force, c.last, c.now), c.due);
    }
}

} // namespace
} // namespace tavoni
