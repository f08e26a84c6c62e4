/*
 * Checks how a lecture's study check, a set of ticked indices with a confirmed time, is merged
 * from device ticks, server acknowledgements, server snapshots and restores. Most repository tests
 * seed a row, call one write path and read the row back. Local ticks change the indices and leave
 * the time, while a server value is weighed by its time, a permission callback and the purge
 * marks. The two rule tests at the end need no database and pin comparison and parsing.
 */
#include "app/core/format_error.h"
#include "app/data/study_check_entity.h"
#include "app/services/library/study_check_repository.h"
#include "app/services/session/purged_lectures.h"
#include "platform/time/iso8601.h"
#include "tests/app/data/local_database_fixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using test::spinUntil;

// Two times in a known order; the tables swap them between device and server to make either side
// the newer one.
const time::Instant t0 = time::Instant::fromSeconds(1700000000);
const time::Instant t1 = t0 + 1s;
const std::optional<time::Instant> noTime;

// Builds what `read` returns, so one comparison covers presence, indices and time. `value({},
// noTime)` is a present but empty check and differs from std::nullopt.
std::optional<StudyCheckValue> value(QList<qint64> indices, std::optional<time::Instant> at)
{
    return StudyCheckValue { std::move(indices), at };
}

class StudyCheckRepositoryTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
    }

    void givenRow(const QString &lectureId, QList<qint64> indices, std::optional<time::Instant> at)
    {
        stored(StudyCheckEntity::of(lectureId, indices, at));
    }

    StudyCheckRepository checks;
};

TEST_F(StudyCheckRepositoryTest, TicksApplyToTheDeviceValueAndLeaveTheConfirmedTime)
{
    givenRow("lecture-a", { 1, 5 }, t0);

    // Index 1 is already ticked and must not appear twice: {1, 5} with 3 and 1 gives {1, 3, 5}, in
    // ascending order.
    checks.setItems("lecture-a", { { 3, true }, { 1, true } });
    EXPECT_EQ(checks.read("lecture-a"), value({ 1, 3, 5 }, t0));

    checks.setItems("lecture-a", { { 5, false } });
    EXPECT_EQ(checks.read("lecture-a"), value({ 1, 3 }, t0));

    // With no row to change, the ticks start from an empty set and create one, without a time
    // because no server has confirmed it.
    checks.setItems("lecture-new", { { 2, true }, { 0, true } });
    EXPECT_EQ(checks.read("lecture-new"), value({ 0, 2 }, noTime));
}

// The answer to a save can arrive after further ticks, and taking over its indices would lose
// them. The acknowledged {7} is therefore used only where there is no row; otherwise just the time
// is taken, and only if it is later than the stored one.
TEST_F(StudyCheckRepositoryTest, AnAcknowledgementKeepsTheDeviceTicksAndOnlyMovesTheTimeForward)
{
    PurgedLectures::mark("ack-purged");
    struct Case
    {
        const char *name;
        QString lectureId;
        std::optional<StudyCheckValue> row;
        std::optional<time::Instant> serverTime;
        bool permitted;
        std::optional<StudyCheckValue> after;
    };
    const Case cases[] = {
        // The save sent {7}; ticks 1 and 3 were made while it travelled.
        { "later server time", "ack-1", value({ 1, 3 }, t0), t1, true, value({ 1, 3 }, t1) },
        { "earlier server time", "ack-2", value({ 1, 3 }, t1), t0, true, value({ 1, 3 }, t1) },
        { "no server time", "ack-3", value({ 1, 3 }, t0), noTime, true, value({ 1, 3 }, t0) },
        { "row never confirmed", "ack-4", value({ 1, 3 }, noTime), t0, true, value({ 1, 3 }, t0) },
        { "no row", "ack-5", std::nullopt, t0, true, value({ 7 }, t0) },
        { "account changed", "ack-6", value({ 1, 3 }, t0), t1, false, value({ 1, 3 }, t0) },
        { "purged lecture", "ack-purged", std::nullopt, t1, true, std::nullopt },
    };
    for (const Case &c : cases) {
        if (c.row)
            givenRow(c.lectureId, c.row->indices, c.row->updatedAt);
        checks.acknowledgeServer(
            c.lectureId, { 7 }, [&] { return c.permitted; }, c.serverTime);
        EXPECT_EQ(checks.read(c.lectureId), c.after) << c.name;
    }
}

// An applied snapshot replaces indices and time together, so a tie goes to the device: t0 against
// t0 keeps {1}. A missing time counts as older than a present one, so t0 replaces an unconfirmed
// row. Without a row even a snapshot with no time is written, unless the permission or a purge
// mark forbids it.
TEST_F(StudyCheckRepositoryTest, AServerSnapshotReplacesTheDeviceValueOnlyWhenStrictlyNewer)
{
    PurgedLectures::mark("snap-purged");
    struct Case
    {
        const char *name;
        QString lectureId;
        std::optional<StudyCheckValue> row;
        StudyCheckValue server;
        bool permitted;
        bool applied;
    };
    const Case cases[] = {
        { "strictly newer", "snap-1", value({ 1 }, t0), { { 9 }, t1 }, true, true },
        { "same time", "snap-2", value({ 1 }, t0), { { 9 }, t0 }, true, false },
        { "older", "snap-3", value({ 1 }, t1), { { 9 }, t0 }, true, false },
        { "server without time over a row", "snap-4", value({ 1 }, noTime), { { 9 }, noTime }, true, false },
        { "row without time", "snap-5", value({ 1 }, noTime), { { 9 }, t0 }, true, true },
        { "no row, server without time", "snap-6", std::nullopt, { { 9 }, noTime }, true, true },
        { "not permitted", "snap-7", std::nullopt, { { 9 }, t1 }, false, false },
        { "purged lecture", "snap-purged", std::nullopt, { { 9 }, t1 }, true, false },
    };
    for (const Case &c : cases) {
        if (c.row)
            givenRow(c.lectureId, c.row->indices, c.row->updatedAt);
        EXPECT_EQ(checks.applyServerSnapshot(c.lectureId, c.server, [&] { return c.permitted; }), c.applied) << c.name;
        EXPECT_EQ(checks.read(c.lectureId), c.applied ? std::optional(c.server) : c.row) << c.name;
    }
}

// A restore looks at presence, not at time: the offered {4} at t1 is newer than the kept {1} at t0
// and is still ignored.
TEST_F(StudyCheckRepositoryTest, ARestoreWritesOnlyWhereNoRowIsAndAPurgeDeletesTheRow)
{
    givenRow("restore-kept", { 1 }, t0);
    checks.restoreIfMissing("restore-kept", { { 4 }, t1 });
    checks.restoreIfMissing("restore-lost", { { 4 }, t1 });
    EXPECT_EQ(checks.read("restore-kept"), value({ 1 }, t0));
    EXPECT_EQ(checks.read("restore-lost"), value({ 4 }, t1));

    checks.purgeLecture("restore-kept");
    EXPECT_EQ(checks.read("restore-kept"), std::nullopt);
    EXPECT_EQ(checks.read("restore-lost"), value({ 4 }, t1));
}

// A watch reports the current state first, even when there is no row. Reports arrive through the
// event loop, so the test spins until an expected one comes and drains the events before asserting
// that none did.
TEST_F(StudyCheckRepositoryTest, AWatchTellsEachDifferentValueOfItsLectureOnce)
{
    QObject context;
    QList<std::optional<StudyCheckValue>> seen;
    checks.watch("watch-a", &context, [&](const std::optional<StudyCheckValue> &v) { seen.append(v); });
    ASSERT_TRUE(spinUntil([&] { return !seen.isEmpty(); }));
    test::drainEvents();
    EXPECT_EQ(seen, (QList<std::optional<StudyCheckValue>> { std::nullopt }));

    // Another lecture's row changes: silent.
    givenRow("watch-b", { 1 }, t0);
    test::drainEvents();
    EXPECT_EQ(seen.size(), 1);

    checks.setItems("watch-a", { { 2, true }, { 1, true } });
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.last(), value({ 1, 2 }, noTime));

    // The same set written in another order and with a repeat: still silent.
    givenRow("watch-a", { 2, 1, 2 }, noTime);
    test::drainEvents();
    EXPECT_EQ(seen.size(), 2);

    checks.purgeLecture("watch-a");
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.last(), std::nullopt);
}

// Without an open database the calls degrade instead of throwing. The snapshot returns false
// although its callback permits it, and a watch still delivers one std::nullopt, so a listener is
// not left waiting for its first value.
TEST_F(StudyCheckRepositoryTest, WithTheDatabaseClosedReadsAreEmptyAndWritesDoNothing)
{
    LocalDatabase::replaceForTests();
    EXPECT_EQ(checks.read("closed"), std::nullopt);
    EXPECT_FALSE(checks.applyServerSnapshot("closed", { { 1 }, t0 }, [] { return true; }));
    checks.setItems("closed", { { 1, true } });

    QObject context;
    QList<std::optional<StudyCheckValue>> seen;
    checks.watch("closed", &context, [&](const std::optional<StudyCheckValue> &v) { seen.append(v); });
    test::drainEvents();
    EXPECT_EQ(seen, (QList<std::optional<StudyCheckValue>> { std::nullopt }));
}

// Each pair is tried in both argument orders because the rule must be symmetric. Times have to
// match exactly, and a time on one side only makes the values different.
TEST(StudyCheckRules, SameStudyCheckPayloadComparesSetsAndStamps)
{
    struct Case
    {
        const char *name;
        std::optional<StudyCheckValue> a, b;
        bool same;
    };
    const Case cases[] = {
        { "both none", std::nullopt, std::nullopt, true },
        { "one none", value({}, noTime), std::nullopt, false },
        { "order and repeats aside", value({ 3, 1, 1 }, t0), value({ 1, 3 }, t0), true },
        { "another set", value({ 1 }, t0), value({ 1, 3 }, t0), false },
        { "one without time", value({ 1 }, t0), value({ 1 }, noTime), false },
        { "another time", value({ 1 }, t0), value({ 1 }, t1), false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sameStudyCheckPayload(c.a, c.b), c.same) << c.name;
        EXPECT_EQ(sameStudyCheckPayload(c.b, c.a), c.same) << c.name;
    }
}

// Missing and null members read as an empty list and no time, but a member of the wrong type fails
// the whole reply instead of being skipped. An index must be a whole number, so 1.0 is read as 1
// and 1.5 is refused.
TEST(StudyCheckRules, AServerAnswerIsReadStrictly)
{
    struct Case
    {
        const char *json;
        std::optional<StudyCheckValue> read; // none: a FormatError
    };
    // The +09:00 offset is subtracted in the first case: 1700000001 - 32400 = 1699967601.
    const Case cases[] = {
        { R"({"checked_indices": [4, 1.0], "updated_at": "2023-11-14T22:13:21+09:00"})",
            value({ 4, 1 }, time::Instant::fromSeconds(1699967601)) },
        { R"({})", value({}, noTime) },
        { R"({"checked_indices": null, "updated_at": null})", value({}, noTime) },
        { R"({"checked_indices": [1.5]})", std::nullopt },
        { R"({"checked_indices": ["2"]})", std::nullopt },
        { R"({"checked_indices": 2})", std::nullopt },
        { R"({"updated_at": 1700000000})", std::nullopt },
        { R"({"updated_at": "어제"})", std::nullopt },
    };
    for (const Case &c : cases) {
        const QJsonObject reply = QJsonDocument::fromJson(c.json).object();
        if (c.read)
            EXPECT_EQ(parseStudyCheckPayload(reply), *c.read) << c.json;
        else
            EXPECT_THROW(parseStudyCheckPayload(reply), FormatError) << c.json;
    }
}

} // namespace
} // namespace tavoni
