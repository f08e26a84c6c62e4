/*
 * Runs the list of a user's trashed lectures end to end: rows are planted in the fake backend, the
 * container builds the notifier over the lecture repository, and assertions read what the notifier
 * settled on. The sign-in phase reaches the notifier through a relay, and the server's request
 * count shows whether a step fetched again. A test changes state first and then calls
 * settledList(), which pumps the event loop and moves the hand clock until loading ends. Boundary,
 * server and container are set up in that order and released in reverse, because later ones use
 * earlier ones.
 */
#include "app/core/account_boundary.h"
#include "app/core/list_parse_ledger.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/archived_lecture_list_provider.h"
#include "app/services/library/lecture_repository.h"
#include "platform/state/container.h"
#include "platform/time/iso8601.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeTask;

// The trash list of the signed-in demo account, over the real local database and the fake library on 127.0.0.1,
// with hand-moved time so the client's retries of a failing read come at once.
class ArchivedLectureListTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        test::LocalDatabaseTest::SetUp();
        initialized();
        // The process-wide boundary now points at a member of this fixture, so TearDown has to put
        // back nullptr before the object dies.
        setAccountBoundary(&boundary);
        server = std::make_unique<test::SignedInLibrary>();
        // Both factories dereference server whenever they run, including for a rebuild after an
        // invalidation, so the server has to exist first and outlive the container.
        container = std::make_unique<state::Container>(
            state::Overrides()
                .with(lectureRepositoryProvider,
                    [this](state::Ref &) { return new LectureRepository(*server->api, ledger); })
                .with(archivedLectureListProvider, [this](state::Ref &ref) {
                    return new ArchivedLectureListNotifier(
                        ref, auth, *ref.watch(lectureRepositoryProvider), *server->api, ledger);
                }));
        // Signed in is the starting state, but the list is first listened to in settledList(), so
        // a test can still change the phase or plant rows before anything is fetched.
        auth.set(AuthPhase::authenticated, QString::fromStdString(server->user));
    }

    void TearDown() override
    {
        // The listener goes before the container it came from, and the container before the server
        // whose API its objects were built on.
        list = {};
        container.reset();
        server.reset();
        setAccountBoundary(nullptr);
        test::LocalDatabaseTest::TearDown();
    }

    // createdAt is the same for every planted task, so only deletedAt can explain the order a test
    // sees.
    void trash(const std::string &id, const std::string &deletedAt)
    {
        FakeTask task;
        task.id = id;
        task.title = "휴지통 강의 " + id;
        task.status = "completed";
        task.createdAt = "2026-01-01T00:00:00Z";
        task.deletedAt = deletedAt;
        server->library.addTask(server->user, task);
    }

    /// The current list (a rebuilt one after an invalidation), once it has settled.
    ArchivedLectureListNotifier &settledList()
    {
        // One listener is kept for the whole test, while get() is asked on each call because an
        // invalidation puts another notifier behind it. A reference returned earlier should not be
        // used after that.
        if (!list.get())
            list = container->listen(archivedLectureListProvider);
        ArchivedLectureListNotifier *current = list.get();
        // The predicate runs again and again: a pause due in 2 s is crossed by advancing exactly 2
        // s, while a timer due in 30 s is left alone and only loading() is looked at. A list that
        // never settles is a non-fatal failure, so a reference is still returned.
        EXPECT_TRUE(test::spinUntil([&] {
            // Time moves only across the client's pauses between retries (6 s at most), never into the time-outs
            // of a request under way.
            if (const std::optional<std::chrono::microseconds> due = time.timers.nextDueIn(); due && *due <= 7s)
                time.advance(*due);
            return !current->loading();
        }));
        return *current;
    }

    static QStringList idsOf(const ArchivedLectureListNotifier &notifier)
    {
        QStringList ids;
        for (const ArchivedLecture &lecture : notifier.lectures())
            ids << lecture.id;
        return ids;
    }

    int fetches() const { return server->library.requestCount("GET", "/api/v1/tasks/archived"); }

    async::ManualTime time;
    ManualAccountBoundary boundary;
    ListParseLedger ledger;
    AuthStateRelay auth;
    std::unique_ptr<test::SignedInLibrary> server;
    std::unique_ptr<state::Container> container;
    state::Listener<ArchivedLectureListNotifier> list;
};

TEST_F(ArchivedLectureListTest, IsEmptyAndAsksNothingUnlessAUserIsSignedInThenFollowsTheSignIn)
{
    trash("T1", "2026-02-01T00:00:00Z");
    // The two rows with a user in a leaving phase show that a known user is not enough, and the
    // last row shows that the authenticated phase without a user is not enough either.
    const struct
    {
        AuthPhase phase;
        bool withUser;
    } signedOut[] = {
        { AuthPhase::booting, false },
        { AuthPhase::unauthenticated, false },
        { AuthPhase::signingOut, true },
        { AuthPhase::accountGone, true },
        { AuthPhase::authenticated, false },
    };
    for (const auto &c : signedOut) {
        auth.set(c.phase, c.withUser ? std::optional(QString::fromStdString(server->user)) : std::nullopt);
        const ArchivedLectureListNotifier &notifier = settledList();
        EXPECT_TRUE(notifier.hasValue()) << int(c.phase);
        EXPECT_TRUE(notifier.lectures().isEmpty()) << int(c.phase);
    }
    EXPECT_EQ(fetches(), 0);

    // The same listener now follows the phase change. A total of one fetch also proves that none
    // of the earlier phases left a request behind.
    auth.set(AuthPhase::needsConsent, QString::fromStdString(server->user));
    EXPECT_EQ(idsOf(settledList()), QStringList { QStringLiteral("T1") });
    EXPECT_EQ(fetches(), 1);
}

// The lists here and in the signed-out cases look alike, a value with no lectures; the one fetch
// is what tells them apart.
TEST_F(ArchivedLectureListTest, AnEmptyTrashIsAnEmptyList)
{
    const ArchivedLectureListNotifier &notifier = settledList();
    EXPECT_TRUE(notifier.hasValue());
    EXPECT_TRUE(notifier.lectures().isEmpty());
    EXPECT_TRUE(notifier.error().isEmpty()) << notifier.error().toStdString();
    EXPECT_EQ(fetches(), 1);
}

TEST_F(ArchivedLectureListTest, ARestoreOrADeleteForGoodFetchesTheListAgain)
{
    trash("T-old", "2026-02-01T00:00:00Z");
    trash("T-new", "2026-02-03T00:00:00Z");
    EXPECT_EQ(idsOf(settledList()), (QStringList { QStringLiteral("T-new"), QStringLiteral("T-old") }));

    // The test never invalidates the list itself, so the rise from one fetch to two, and then to
    // three, has to come from the trash actions.
    TrashNotifier &actions = *container->read(trashNotifierProvider)->get();
    test::await(actions.restore(QStringLiteral("T-new")));
    EXPECT_EQ(idsOf(settledList()), QStringList { QStringLiteral("T-old") });
    EXPECT_EQ(fetches(), 2);

    test::await(actions.deletePermanently(QStringLiteral("T-old")));
    EXPECT_TRUE(settledList().lectures().isEmpty());
    EXPECT_EQ(fetches(), 3);
}

TEST_F(ArchivedLectureListTest, ABadItemOnlyShortensTheListWhichComesNewestDeletionFirst)
{
    // Three of the six rows have no usable id (a number, a missing one, an empty one) and are
    // dropped. T-new has no deleted_at and is placed by its updated_at, February 3; T-mid's
    // 09:00+09:00 is midnight UTC on February 2, which puts it ahead of T-old.
    server->backend.on("GET", "/api/v1/tasks/archived",
        fakebackend::Reply::json(200,
            R"({"tasks":[
                {"id":"T-old","deleted_at":"2026-02-01T00:00:00Z"},
                {"id":42,"deleted_at":"2026-02-05T00:00:00Z"},
                {"deleted_at":"2026-02-06T00:00:00Z"},
                {"id":"","deleted_at":"2026-02-07T00:00:00Z"},
                {"id":"T-new","updated_at":"2026-02-03T00:00:00Z"},
                {"id":"T-mid","deleted_at":"2026-02-02T09:00:00+09:00"}]})"));

    const ArchivedLectureListNotifier &notifier = settledList();
    EXPECT_EQ(
        idsOf(notifier), (QStringList { QStringLiteral("T-new"), QStringLiteral("T-mid"), QStringLiteral("T-old") }));
    EXPECT_TRUE(notifier.error().isEmpty());
    EXPECT_EQ(ledger.droppedFor(ListParseSite::archivedLectures), 3);
}

TEST_F(ArchivedLectureListTest, AServerFailureIsTheErrorStateAndInvalidatingFetchesAgain)
{
    trash("T1", "2026-02-01T00:00:00Z");
    // As many failures as the client sends the read, its own retries included.
    server->library.failNext("GET", "/api/v1/tasks/archived", 500, 4);

    // This one settling uses up all four failures, so the read after the invalidation meets a
    // working server.
    const ArchivedLectureListNotifier &failed = settledList();
    EXPECT_FALSE(failed.hasValue());
    EXPECT_FALSE(failed.error().isEmpty());
    EXPECT_TRUE(failed.failure());

    container->invalidate(archivedLectureListProvider);
    const ArchivedLectureListNotifier &again = settledList();
    EXPECT_TRUE(again.error().isEmpty());
    EXPECT_EQ(idsOf(again), QStringList { QStringLiteral("T1") });
}

} // namespace
} // namespace tavoni
