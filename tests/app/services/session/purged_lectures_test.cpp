/*
 * Checks the process-wide set of purged lecture ids and what hangs on it: refused writes, the
 * change signal and the provider that is replaced per lecture. A mark enters the set first and is
 * then announced, so whoever re-reads on the signal finds it. Nothing here takes a mark back,
 * which is why the tests use ids of their own.
 */
#include "app/services/session/purged_lectures.h"

#include "platform/state/container.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>

namespace {

using tavoni::PurgedLectureNotifier;
using tavoni::purgedLectureProvider;
using tavoni::PurgedLectures;

TEST(PurgedLectures, APurgedLectureRefusesWritesWithoutAskingTheWriter)
{
    PurgedLectures::mark("purged-write-1");
    struct Case
    {
        const char *name;
        const char *lectureId;
        bool writerWants;
        bool allowed;
        int asked;
    };
    const Case cases[] = {
        { "purged, writer still wants it", "purged-write-1", true, false, 0 },
        { "not purged, writer wants it", "kept-write-1", true, true, 1 },
        { "not purged, writer's ticket went stale", "kept-write-1", false, false, 1 },
    };
    for (const auto &c : cases) {
        // Counts the calls to the writer's check. A purged id has to leave it at 0, so the refusal
        // comes before the callback; for kept-write-1 the callback runs once and its answer is the
        // result.
        int asked = 0;
        const bool allowed = PurgedLectures::allowsWrite(c.lectureId, [&] {
            ++asked;
            return c.writerWants;
        });
        EXPECT_EQ(allowed, c.allowed) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
    EXPECT_TRUE(PurgedLectures::allowsWrite("kept-write-1", PurgedLectures::noRequestDeparted));
}

TEST(PurgedLectures, MarkingAnnouncesTheIdBeforeItReturns)
{
    QStringList announced;
    bool containedWhenAnnounced = false;
    const auto connection
        = QObject::connect(PurgedLectures::changes(), &PurgedLectures::marked, [&](const QString &id) {
              announced.append(id);
              // Read inside the slot on purpose: if the id were inserted after the signal, this
              // would stay false.
              containedWhenAnnounced = PurgedLectures::contains(id);
          });

    PurgedLectures::mark("purged-signal-1");
    // The slot refers to locals of this test, so it must be gone before another mark in the
    // process could call it.
    QObject::disconnect(connection);

    EXPECT_EQ(announced, QStringList { "purged-signal-1" });
    EXPECT_TRUE(containedWhenAnnounced) << "listeners that re-read see the id already in the set";
}

TEST(PurgedLectures, TheProviderOfALectureIsReplacedWhenThatLectureIsPurged)
{
    tavoni::state::Container container;
    int replacedA = 0;
    int replacedB = 0;
    auto a = container.listen(purgedLectureProvider, "provider-a", [&] { ++replacedA; });
    auto b = container.listen(purgedLectureProvider, "provider-b", [&] { ++replacedB; });
    EXPECT_FALSE(a->purged());

    PurgedLectures::mark("provider-a");

    // The event loop has not turned since the mark, so the replacement callback must have run
    // within mark itself.
    EXPECT_EQ(replacedA, 1);
    EXPECT_EQ(replacedB, 0) << "only the marked lecture's instance is replaced";
    EXPECT_TRUE(a->purged());
    EXPECT_FALSE(b->purged());
}

TEST(PurgedLectures, AnUnwatchedInstanceStopsListeningWhenItIsDisposed)
{
    tavoni::state::Container container;
    auto listener = container.listen(purgedLectureProvider, "provider-gone");
    // A QPointer turns null when its object is deleted, so it shows the disposal without keeping
    // the instance alive.
    QPointer<PurgedLectureNotifier> instance = listener.get();
    listener.reset();
    tavoni::test::drainEvents();
    ASSERT_FALSE(instance) << "auto-disposed once nobody listens";

    // No instance for this key exists now to hear the signal. The one built by the next listen has
    // to learn of the purge from the set.
    PurgedLectures::mark("provider-gone");
    tavoni::test::drainEvents();

    auto again = container.listen(purgedLectureProvider, "provider-gone");
    EXPECT_TRUE(again->purged());
}

} // namespace
