/*
 * Tests how the entry of a detail route settles what a lecture id stands for: pending, resolved,
 * notFound or failed. The lecture list, handed out by the test, is consulted first; if it lacks
 * the id or has failed, the task is fetched from a fake server. open() starts listening to an
 * entry, settled() waits for its outcome and gets() counts the requests that arrived. The last
 * tests swap the fetch for one that hangs, to see through its cancel token when a lookup is given
 * up.
 */
#include "app/providers/detail_entry/detail_entry_provider.h"
#include "app/services/api/api_client.h"
#include "app/services/session/purged_lectures.h"
#include "platform/state/container.h"
#include "tests/app/providers/hand_lecture_list.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeTask;

// Serves both to count requests and to plan failures, so it must be the route's pattern with
// :taskId, not the path of one task.
const char *const taskRoute = "/api/v1/tasks/:taskId";

// With no source type and a status other than archived, this is the plain case: resolved, not a
// book, its opening recorded. Tests change single fields to leave it.
Lecture card(const QString &id, const QString &title = QStringLiteral("미분 강의"))
{
    Lecture lecture;
    lecture.id = id;
    lecture.title = title;
    lecture.status = QStringLiteral("completed");
    return lecture;
}

// The entry of a detail route over a lecture list the test hands out and the fake library on 127.0.0.1, with the
// app's own backend service making the server's one request.
class DetailEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The service override reads the server's address, gate and client slot, so the server has
        // to exist before a lookup first asks for the service.
        server = std::make_unique<test::SignedInLibrary>();
        state::Overrides overrides;
        hand.addTo(overrides)
            .with(apiServiceProvider,
                [this](state::Ref &) {
                    return new ApiService(ApiClient::make(
                        { QUrl(QString::fromStdString(server->backend.baseUrl())), server->gate, server->clientSlot }));
                })
            .with(detailTaskLookupProvider,
                [this](state::Ref &ref, const QString &id) { return makeDetailTaskLookup(ref, hand.auth, id); });
        container = std::make_unique<state::Container>(std::move(overrides));
        settleFirstList();
    }

    /// Lets the first list of the container settle (empty until a test shows cards), and forgets the sign-in's
    /// requests.
    void settleFirstList()
    {
        // Stays in a member, so the list is listened to for as long as the test runs and later
        // show() calls reach the entry through it.
        list = container->listen(lectureListProvider);
        EXPECT_TRUE(test::spinUntil([&] { return !list->loading(); }));
        // Tests compare the log with empty and gets() with exact numbers, so both have to start
        // from nothing.
        server->backend.clearLog();
        server->library.clearCounts();
    }

    void TearDown() override
    {
        // The listeners go before their container, and the container before the server whose gate
        // and client slot its service was given.
        entry = {};
        list = {};
        container.reset();
        server.reset();
    }

    // The returned id is the one to open. The title contains the id, so a test can tell that the
    // server's answer was used, and the source type "pdf" makes the task a book.
    std::string addTask(
        const std::string &id, const std::string &sourceType = "upload", const std::string &status = "completed")
    {
        FakeTask task;
        task.id = id;
        task.title = "서버 강의 " + id;
        task.status = status;
        task.sourceType = sourceType;
        task.createdAt = "2026-03-01T00:00:00Z";
        return server->library.addTask(server->user, task);
    }

    // Opening another id replaces the listener, so the entry opened before loses its own; do not
    // use an earlier returned reference after that.
    DetailEntryNotifier &open(const QString &id)
    {
        entry = container->listen(detailEntryProvider, id);
        return *entry.get();
    }

    /// The entry once it is no longer pending, moving time across the client's pauses between retries.
    DetailEntry settled()
    {
        EXPECT_TRUE(test::spinUntil([&] {
            // Jumps straight to the next timer, again on each turn of the loop, so a chain of
            // retries passes without real waiting. A timer due in more than 7 s is left alone.
            if (const std::optional<std::chrono::microseconds> due = hand.time.timers.nextDueIn(); due && *due <= 7s)
                hand.time.advance(*due);
            return entry->entry().kind() != DetailEntryKind::pending;
        }));
        // After a timeout the failed expectation is reported and the entry is returned still
        // pending.
        return entry->entry();
    }

    /// From now on the server is asked through a fetcher that answers only by failing once cancelled; the token of
    /// the last request shows here.
    const std::optional<async::CancelToken> &hangingFetches()
    {
        // This listener belongs to the container that is about to be replaced, so it is dropped
        // first.
        entry = {};
        state::Overrides overrides;
        container = std::make_unique<state::Container>(
            hand.addTo(overrides)
                .with(detailTaskFetcherProvider,
                    [this](state::Ref &) {
                        // Takes the place of the request over HTTP, so these lookups neither reach
                        // the server nor end by themselves.
                        return new state::Service<DetailTaskFetcher>(std::make_unique<DetailTaskFetcher>(
                            [this](QString, async::CancelToken cancel) { return hang(cancel); }));
                    })
                .with(detailTaskLookupProvider,
                    [this](state::Ref &ref, const QString &id) { return makeDetailTaskLookup(ref, hand.auth, id); }));
        settleFirstList();
        // Returned by reference because the token is set only when a later open() starts a lookup.
        return lastToken;
    }

    QCoro::Task<Lecture> hang(async::CancelToken cancel)
    {
        // Stored before the first co_await, so the token is there as soon as the fetch has been
        // called.
        lastToken = cancel;
        async::Future<void> cancelled = cancel.whenCancelled();
        co_await std::move(cancelled);
        // A lecture is never returned: the fetch can end only by failing, and only after its
        // cancellation.
        throw std::runtime_error("cancelled");
    }

    int gets() const { return server->library.requestCount("GET", taskRoute); }

    test::HandLectureList hand;
    std::unique_ptr<test::SignedInLibrary> server;
    std::unique_ptr<state::Container> container;
    state::Listener<LectureListNotifier> list;
    state::Listener<DetailEntryNotifier> entry;
    std::optional<async::CancelToken> lastToken;
};

TEST_F(DetailEntryTest, TheSampleLectureResolvesWithoutAListOrTheServer)
{
    // The entry is read right after open(), without settled(), so the sample must be resolved from
    // the start.
    const DetailEntry sample = open(QStringLiteral("sample_lecture")).entry();
    EXPECT_EQ(sample.kind(), DetailEntryKind::resolved);
    EXPECT_FALSE(sample.isBook());
    EXPECT_TRUE(sample.shouldRecordOpen());
    // Resolved does not promise a lecture. The sample has none, so code that reads lecture() has
    // to check it.
    EXPECT_FALSE(sample.lecture());
    EXPECT_TRUE(server->backend.requests().empty());
}

TEST_F(DetailEntryTest, TheListAnswersWithTheCardsFlagsAndAPurgedLectureIsNotFoundWhileListed)
{
    Lecture book = card(QStringLiteral("entry-book"));
    book.sourceType = QStringLiteral("pdf");
    Lecture trashed = card(QStringLiteral("entry-trashed"));
    trashed.status = QStringLiteral("archived");
    const Lecture purged = card(QStringLiteral("entry-purged"));
    hand.show({ card(QStringLiteral("entry-plain")), book, trashed, purged });
    // The mark is set through a static call and not through the container, so the tests that mark
    // a lecture each use an id of their own.
    PurgedLectures::mark(purged.id);

    // The archived card still resolves and only its opening goes unrecorded. The purged one stays
    // in the list, so its notFound can come only from the mark.
    const struct
    {
        QString id;
        DetailEntryKind kind;
        bool isBook;
        bool shouldRecordOpen;
    } cases[] = {
        { QStringLiteral("entry-plain"), DetailEntryKind::resolved, false, true },
        { book.id, DetailEntryKind::resolved, true, true },
        { trashed.id, DetailEntryKind::resolved, false, false },
        { purged.id, DetailEntryKind::notFound, false, false },
    };
    for (const auto &c : cases) {
        const DetailEntry answer = open(c.id).entry();
        EXPECT_EQ(answer.kind(), c.kind) << c.id.toStdString();
        EXPECT_EQ(answer.isBook(), c.isBook) << c.id.toStdString();
        EXPECT_EQ(answer.shouldRecordOpen(), c.shouldRecordOpen) << c.id.toStdString();
        // The entry of the purged lecture is skipped here, since lecture() is read without a
        // check.
        if (c.kind == DetailEntryKind::resolved)
            EXPECT_EQ(answer.lecture()->id, c.id);
    }
    EXPECT_EQ(gets(), 0);
}

TEST_F(DetailEntryTest, ThePurgeOfAShownLectureTurnsItNotFound)
{
    const Lecture shown = card(QStringLiteral("entry-purged-later"));
    hand.show({ shown });
    open(shown.id);
    ASSERT_EQ(entry->entry().kind(), DetailEntryKind::resolved);

    // The list itself does not change, so the mark alone has to reach an entry that is already
    // shown.
    PurgedLectures::mark(shown.id);
    EXPECT_TRUE(test::spinUntil([&] { return entry->entry().kind() == DetailEntryKind::notFound; }));
}

TEST_F(DetailEntryTest, NoRequestWhileTheFirstListLoadsThenOneGetWhenTheListLacksTheLecture)
{
    const QString id = QString::fromStdString(addTask("7d0c7c1e-0000-4000-8000-000000000001", "pdf"));
    // Must come before invalidate(), so that the list loaded anew is held and stays in its loading
    // state.
    hand.hold();
    container->invalidate(lectureListProvider);
    open(id);
    // Long enough for a request sent at once to reach the server.
    EXPECT_FALSE(test::spinUntil([&] { return gets() > 0; }, 300ms));
    EXPECT_EQ(entry->entry().kind(), DetailEntryKind::pending);

    // The list that is let through has one card, but not the wanted one, so its release is what
    // leads to the GET.
    hand.show({ card(QStringLiteral("someone-else")) });
    hand.release();
    const DetailEntry found = settled();
    EXPECT_EQ(found.kind(), DetailEntryKind::resolved);
    // The book flag and the title come from the task on the server, since the list has no card for
    // this id.
    EXPECT_TRUE(found.isBook());
    EXPECT_EQ(found.lecture()->title, QStringLiteral("서버 강의 ") + id);
    EXPECT_EQ(gets(), 1);
}

TEST_F(DetailEntryTest, AFailedListAsksTheServerInsteadOfWaiting)
{
    const QString id = QString::fromStdString(addTask("7d0c7c1e-0000-4000-8000-000000000002"));
    // The second argument makes the list fail. It can then never say whether it has the lecture,
    // so waiting for it would leave the entry pending.
    hand.show({}, true);
    open(id);
    EXPECT_EQ(settled().kind(), DetailEntryKind::resolved);
    EXPECT_EQ(gets(), 1);
}

TEST_F(DetailEntryTest, ServerFailuresAreNotFoundOnlyFor404AndFailedOtherwise)
{
    hand.show({});
    const struct
    {
        const char *name;
        std::function<void(test::SignedInLibrary &)> arrange;
        DetailEntryKind kind;
    } cases[] = {
        { "404", [](test::SignedInLibrary &) {}, DetailEntryKind::notFound },
        // As many failures as the client sends the read, its own retries included.
        { "500", [](test::SignedInLibrary &s) { s.library.failNext("GET", taskRoute, 500, 4); },
            DetailEntryKind::failed },
        { "dropped",
            [](test::SignedInLibrary &s) {
                s.backend.setFaults(fakebackend::FaultScenario().always("GET", taskRoute, fakebackend::Fault::drop()));
            },
            DetailEntryKind::failed },
        { "no id",
            [](test::SignedInLibrary &s) {
                s.backend.on("GET", taskRoute, fakebackend::Reply::json(200, R"({"title":"이름만 있는 강의"})"));
            },
            DetailEntryKind::failed },
    };
    int n = 0;
    for (const auto &c : cases) {
        c.arrange(*server);
        // A new id for each row keeps an entry from starting with the outcome of the row before.
        open(QStringLiteral("entry-missing-%1").arg(++n));
        EXPECT_EQ(settled().kind(), c.kind) << c.name;
    }
}

TEST_F(DetailEntryTest, RetryAfterAFailureSendsTheGetAgain)
{
    const QString id = QString::fromStdString(addTask("7d0c7c1e-0000-4000-8000-000000000003"));
    hand.show({});
    // Four failures use up the read and the client's own retries, so the entry fails, and none is
    // left over for the retry below.
    server->library.failNext("GET", taskRoute, 500, 4);
    open(id);
    ASSERT_EQ(settled().kind(), DetailEntryKind::failed);
    // The failed lookup sent several GETs, so the retry is measured against this number and not
    // against 1.
    const int failedGets = gets();

    entry->retry();
    EXPECT_TRUE(test::spinUntil([&] { return entry->entry().kind() == DetailEntryKind::resolved; }));
    EXPECT_EQ(gets(), failedGets + 1);
}

TEST_F(DetailEntryTest, TheIdGoesOutAsOneEncodedSegmentAndAnEmptyIdIsNeverSent)
{
    hand.show({});
    // Left unencoded, the slash would split the id into two path segments; it has to go out as
    // %2F.
    open(QStringLiteral("a/b"));
    EXPECT_EQ(settled().kind(), DetailEntryKind::notFound);
    const std::vector<fakebackend::RecordedRequest> sent = server->backend.requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().path, "/api/v1/tasks/a%2Fb");

    // Forgets the request for "a/b", so the empty log below speaks for the empty id alone.
    server->backend.clearLog();
    // There is no task to name here, so the entry ends as failed, not as notFound, without a
    // request.
    open(QString());
    EXPECT_EQ(settled().kind(), DetailEntryKind::failed);
    EXPECT_TRUE(server->backend.requests().empty());
}

TEST_F(DetailEntryTest, OnlyAChangeOfWhatTheScreenShowsNotifiesAndAListedLectureEndsTheLookup)
{
    hand.show({});
    const QString id = QStringLiteral("entry-arrives-later");
    // Builds a new container, so it has to come before open(); the empty list handed out above
    // carries over because hand stays the same.
    const std::optional<async::CancelToken> &sent = hangingFetches();
    open(id);
    // Checked without spinning the event loop, so the lookup has to start within open() when the
    // list lacks the id.
    ASSERT_TRUE(sent);
    EXPECT_EQ(entry->entry().kind(), DetailEntryKind::pending);
    // Connected while the entry is pending, so the first change counted is the one to resolved.
    int changes = 0;
    QObject::connect(entry.get(), &DetailEntryNotifier::entryChanged, [&changes] { ++changes; });

    Lecture arrived = card(id);
    arrived.progress = 0.3;
    hand.show({ arrived });
    EXPECT_EQ(entry->entry().kind(), DetailEntryKind::resolved);
    EXPECT_EQ(changes, 1);
    // Nobody waits for the lookup any more: its request is cancelled once it is disposed.
    EXPECT_TRUE(test::spinUntil([&] { return sent->isCancelled(); }));

    arrived.progress = 0.8;
    // Neither progress nor length counts as a change of the entry, so the signal stays silent; the
    // new title below does count.
    arrived.durationSeconds = 3600;
    hand.show({ arrived });
    EXPECT_EQ(changes, 1);

    arrived.title = QStringLiteral("이름을 바꾼 강의");
    hand.show({ arrived });
    EXPECT_EQ(changes, 2);
}

TEST_F(DetailEntryTest, LeavingTheScreenCancelsTheRunningRequest)
{
    hand.show({});
    const std::optional<async::CancelToken> &sent = hangingFetches();
    open(QStringLiteral("entry-left"));
    ASSERT_TRUE(sent);

    // Drops the only listener of the entry, which is what leaving the screen amounts to here.
    entry = {};
    EXPECT_TRUE(test::spinUntil([&] { return sent->isCancelled(); }));
    // Compared word for word, so changing the reason given by the provider means changing it here
    // too.
    EXPECT_EQ(sent->reason(), QStringLiteral("상세 화면이 닫혔어요"));
}

} // namespace
} // namespace tavoni
