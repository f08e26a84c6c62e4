/*
 * Checks the queries over stored play events: which sent events lie before a cut-off, whether a
 * lecture was played after one, which events come next for sending, and which are deleted with a
 * lecture. Each test stores its own events with chosen times and sent marks, then compares the ids
 * or task ids that come back.
 */
#include "tests/app/data/collections_fixture.h"

#include <chrono>

namespace tavoni::test {
namespace {

using Event = AudioPlayEventEntity;

Event event(const QString &taskId, time::Instant playedAt, bool sent = false)
{
    Event row;
    row.taskId = taskId;
    row.playedAt = playedAt;
    row.source = QString(kPlaySourceStream);
    row.sentToServer = sent;
    return row;
}

class PlayEventCollectionTest : public CollectionsTest
{
protected:
    const time::Instant cutoff = at(0);
    // The smallest step used around the cut-off, so the tests catch a comparison that is off by
    // one microsecond.
    const std::chrono::microseconds tick { 1 };
};

TEST_F(PlayEventCollectionTest, AnEventExactlyAtTheCutOffCountsNeitherAsRecentNorAsDue)
{
    // Both comparisons are strict, so an event at the cut-off itself falls on neither side.
    stored(event(QStringLiteral("T1"), cutoff, true));
    EXPECT_TRUE(AudioPlayEventQueries::sentBefore(*database, cutoff).empty());
    EXPECT_FALSE(AudioPlayEventQueries::playedAfter(*database, QStringLiteral("T1"), cutoff));

    const std::int64_t due = stored(event(QStringLiteral("T1"), cutoff - tick, true)).id;
    // As old as the due event but unsent, so sentBefore must leave it out.
    stored(event(QStringLiteral("T1"), cutoff - tick, false));
    stored(event(QStringLiteral("T2"), cutoff + tick, false));
    EXPECT_EQ(idsOf(AudioPlayEventQueries::sentBefore(*database, cutoff)), (std::vector<std::int64_t> { due }));
    EXPECT_FALSE(AudioPlayEventQueries::playedAfter(*database, QStringLiteral("T1"), cutoff));
    EXPECT_TRUE(AudioPlayEventQueries::playedAfter(*database, QStringLiteral("T2"), cutoff));
}

TEST_F(PlayEventCollectionTest, TheNextBatchIsTheOldestUnsentEventsUpToTheLimit)
{
    std::vector<std::int64_t> unsent;
    for (int i = 0; i < 5; ++i) {
        stored(event(QStringLiteral("T1"), at(i), true));
        // Play times run backwards, from at(0) to at(-4), while ids follow the order of storing.
        // The expected batch is the first three stored, so "oldest" here means stored first and
        // not played first.
        unsent.push_back(stored(event(QStringLiteral("T1"), at(-i), false)).id);
    }

    EXPECT_EQ(idsOf(AudioPlayEventQueries::withSentMark(*database, false, 3)),
        (std::vector<std::int64_t>(unsent.begin(), unsent.begin() + 3)));
    EXPECT_EQ(AudioPlayEventQueries::withSentMark(*database, true, 200).size(), 5u);
}

TEST_F(PlayEventCollectionTest, DeletingTheEventsOfALectureMatchesItsTaskIdExactly)
{
    // Only the two exact "T1" rows may go. The others differ by letter case, by a trailing space
    // or by a longer id that starts the same.
    for (const char *taskId : { "T1", "t1", "T1 ", "T10", "T1" })
        stored(event(QString::fromLatin1(taskId), cutoff));

    const std::int64_t deleted = database->writeTxn(
        [&](db::WriteTxn &txn) { return AudioPlayEventQueries::deleteOfTask(*database, txn, QStringLiteral("T1")); });

    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(database->collection<Event>().query().project(&Event::taskId),
        (std::vector<QString> { QStringLiteral("t1"), QStringLiteral("T1 "), QStringLiteral("T10") }));
}

} // namespace
} // namespace tavoni::test
