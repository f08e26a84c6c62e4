/*
 * Shows how subsystem services are reached through a container and how the recording neighbours
 * replace them in tests. A bare container throws for a missing service, overrides make it hand out
 * the recorders, and all recorders write to one journal, so the order of calls across subsystems
 * can be compared as a single list. The last test drives the recorders directly, to check that
 * they return, fail or hang as the journal is told.
 */
#include "app/startup/startup_services.h"
#include "platform/state/container.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_neighbours.h"

#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

// The pointer belongs to the container or to whatever its overrides lend, so it must not be kept
// beyond them.
template<class T> T *served(state::Container &container, const state::ServiceProvider<T> &provider)
{
    return container.read(provider)->get();
}

TEST(RunContainerTest, a_container_without_services_refuses_to_make_them_up)
{
    state::Container bare;
    // A forgotten install thus surfaces as an exception at the first read and not as a null
    // service.
    EXPECT_THROW(bare.read(chatServicesProvider), std::logic_error);
    EXPECT_THROW(bare.read(studyServicesProvider), std::logic_error);
}

/// Overrides of a test hand the recording neighbours, whose one journal shows the calls of
/// every subsystem in order.
TEST(RunContainerTest, overrides_swap_in_the_recording_neighbours_and_their_journal_keeps_the_order)
{
    test::RecordingNeighbours neighbours;
    state::Overrides overrides;
    neighbours.addTo(overrides);
    state::Container container(std::move(overrides));
    // Comparing addresses shows that the container serves the recorder itself, so its journal will
    // see the calls made below.
    ASSERT_EQ(served(container, uploadServicesProvider), &neighbours.uploads);

    served(container, navigationServicesProvider)->invalidateSectionJumpProvider();
    served(container, playbackServicesProvider)->stopPrefetch();
    served(container, studyServicesProvider)->uninstallStudyCheckQueueBridge();
    served(container, libraryServicesProvider)->stopOfflineQueue();
    test::await(served(container, uploadServicesProvider)->quiesce(QStringLiteral("A")));
    test::await(served(container, audioStorageProvider)
                    ->clearUserData(QStringLiteral("A"), { QStringLiteral("sample_lecture") }));
    test::await(served(container, telemetryServicesProvider)->clearWatermarks(std::nullopt));
    served(container, consentServiceProvider)->clearLocal();
    test::await(served(container, pendingUserFilesProvider)->retryPendingUserFiles());

    // Arguments appear in parentheses, with "none" for an absent account. The first and last
    // storage calls go through two different providers, yet both are journaled under AudioStorage.
    EXPECT_EQ(neighbours.journal.entries,
        QStringList({ "Navigation.invalidateSectionJumpProvider", "Playback.stopPrefetch",
            "Study.uninstallStudyCheckQueueBridge", "Library.stopOfflineQueue", "Upload.quiesce(A)",
            "AudioStorage.clearUserData(A,{sample_lecture})", "Telemetry.clearWatermarks(none)", "Consent.clearLocal",
            "AudioStorage.retryPendingUserFiles" }));
}

TEST(RecordingNeighboursTest, answers_fail_and_hang_as_the_test_sets_them)
{
    test::RecordingNeighbours neighbours;
    neighbours.uploads.unsentRecordings = 3;
    EXPECT_EQ(test::await(neighbours.uploads.countUnsentRecordings(QStringLiteral("A"))), 3);

    // A failing quiesce is journaled, then fails like the real one, which leaves the uploads unconfirmed.
    neighbours.journal.failing.insert(QStringLiteral("Upload.quiesce"));
    EXPECT_THROW(test::await(neighbours.uploads.quiesce(QStringLiteral("A"))), std::runtime_error);
    // Without this the next quiesce would fail again instead of hanging.
    neighbours.journal.failing.clear();

    // A hanging quiesce waits until the test lets it go.
    neighbours.journal.hanging.insert(QStringLiteral("Upload.quiesce"));
    bool stopped = false;
    // The lambda captures nothing and takes references as parameters, because a coroutine's
    // captures live in the lambda object and not in its frame. The referenced objects must outlive
    // the task.
    auto waitForQuiesce = [](UploadServices &uploads, bool &done) -> QCoro::Task<void> {
        QCoro::Task<void> quiesce = uploads.quiesce(QStringLiteral("B"));
        co_await std::move(quiesce);
        done = true;
    };
    QCoro::Task<void> waiting = waitForQuiesce(neighbours.uploads, stopped);
    // Gives the coroutine every chance to finish, so a flag that is still false means it is really
    // held back.
    test::drainEvents();
    EXPECT_FALSE(stopped);
    EXPECT_EQ(neighbours.journal.waitingCalls(), 1);
    neighbours.journal.releaseHanging();
    EXPECT_TRUE(test::spinUntil([&] { return stopped; }));
    EXPECT_EQ(neighbours.journal.waitingCalls(), 0);

    // The failed quiesce for A is listed like a successful one, and the hanging one for B appears
    // once, with no further entry for its release.
    EXPECT_EQ(neighbours.journal.entries,
        QStringList({ "Upload.countUnsentRecordings(A)", "Upload.quiesce(A)", "Upload.quiesce(B)" }));
}

} // namespace
} // namespace tavoni
