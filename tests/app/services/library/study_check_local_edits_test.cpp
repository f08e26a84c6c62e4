/*
 * Pins down when a study check fetched from the server may replace the local one. The object keeps
 * a clock that moves with each started tick and a count of unsettled saves per lecture and epoch.
 * The single test walks one object through successive states, so its steps depend on their order.
 */
#include "app/services/library/study_check_local_edits.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString lectureA = QStringLiteral("A");

TEST(StudyCheckLocalEditsTest, ASnapshotIsRefusedWhileATickIsQueuedNewerOrStillOnItsWay)
{
    StudyCheckLocalEdits edits;
    EXPECT_TRUE(edits.allowsServerSnapshot(lectureA, 0, false, std::nullopt)) << "nothing local at all";
    EXPECT_FALSE(edits.allowsServerSnapshot(lectureA, 0, true, std::nullopt)) << "a queued request always wins";

    // A fetch notes the clock when it starts; a higher value later means a tick it cannot know
    // about.
    const qint64 fetchedBefore = edits.toggleClock();
    edits.toggleStarted(lectureA, 0);
    const qint64 fetchedAfter = edits.toggleClock();
    EXPECT_EQ(fetchedAfter, fetchedBefore + 1);

    const struct
    {
        const char *name;
        qint64 fetchClock;
        std::optional<qint64> epoch;
        bool allowed;
    } inFlight[] = {
        { "a tick began after the fetch", fetchedBefore, 1, false },
        { "no epoch: any save on its way refuses", fetchedAfter, std::nullopt, false },
        { "the save on its way is of this epoch", fetchedAfter, 0, false },
        { "the save on its way is of an older epoch", fetchedAfter, 1, true },
    };
    for (const auto &c : inFlight)
        EXPECT_EQ(edits.allowsServerSnapshot(lectureA, c.fetchClock, false, c.epoch), c.allowed) << c.name;
    EXPECT_TRUE(edits.allowsServerSnapshot(QStringLiteral("B"), 0, false, std::nullopt)) << "other lectures";

    edits.toggleSettled(lectureA, 0);
    EXPECT_TRUE(edits.allowsServerSnapshot(lectureA, fetchedAfter, false, std::nullopt));
    EXPECT_TRUE(edits.allowsServerSnapshot(lectureA, fetchedAfter, false, 0));
    EXPECT_FALSE(edits.allowsServerSnapshot(lectureA, fetchedBefore, false, 0)) << "the tick still came later";

    // Two saves of one epoch: the count covers both; a stray settle does not go below nothing.
    edits.toggleStarted(lectureA, 2);
    edits.toggleStarted(lectureA, 2);
    edits.toggleSettled(lectureA, 2);
    // Two starts and one settle leave a count of 1, which still refuses.
    EXPECT_FALSE(edits.allowsServerSnapshot(lectureA, edits.toggleClock(), false, 2));
    edits.toggleSettled(lectureA, 2);
    edits.toggleSettled(lectureA, 2);
    EXPECT_TRUE(edits.allowsServerSnapshot(lectureA, edits.toggleClock(), false, 2));
    // If the extra settle had taken the count to -1, this start would bring it to 0 and the
    // snapshot would wrongly pass.
    edits.toggleStarted(lectureA, 2);
    EXPECT_FALSE(edits.allowsServerSnapshot(lectureA, edits.toggleClock(), false, 2));
}

} // namespace
} // namespace tavoni
