/*
 * Exercises the path of a study check tick: save() changes the local copy, then queues one merged
 * PUT per lecture, which the queue sends to the fake server once hand-moved time has passed. The
 * outcome returns through onSent or onConflict, and a conflict leads to a refetch. Tests observe
 * the copy in the database, the queue's list in the preferences and the PUTs the server recorded.
 * Some call onSent or onConflict directly, or hold the gate or the fetch, to set an order of
 * events that a real send would leave to timing.
 */
#include "app/services/library/study_check_queue_bridge.h"
#include "tests/doubles/manual_account_boundary.h"

#include "app/core/account_boundary.h"
#include "app/data/local_database.h"
#include "app/data/study_check_entity.h"
#include "app/services/api/api_edit_request.h"
#include "app/services/library/offline_edit_queue.h"
#include "app/services/study/edit_write_gate.h"
#include "platform/async/future.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using test::await;

// The preference under which the queue stores its requests. Tests read it to see what is waiting
// and remove it to empty the queue, so it has to match the key the queue uses.
const QString bridgeQueueKey = QStringLiteral("offline_edit_queue_v1");

// Reports a connection at all times and drops the watcher, so connectivity neither delays a send
// nor triggers one.
class OnlineLinks final : public QueueConnectivity
{
public:
    bool isOffline() override { return false; }
    void watchChanges(std::function<void()>) override { }
};

/// A bridge over the real local database and a real offline edit queue that sends to the fake library, with the
/// demo account signed in and time moved by hand.
class StudyCheckBridgeTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        time.clock.setNow(time::SystemClock().now());
        server = std::make_unique<test::SignedInLibrary>();
        user = QString::fromStdString(server->user);
        boundary.setAccountId(user);
        setAccountBoundary(&boundary);
        // The lecture must exist on the server under the signed-in user, as givenServerCheck later
        // looks it up and dereferences the result.
        lecture = QString::fromStdString(
            server->library.addTask(server->user, { .title = "세포 분열", .status = "completed" }));
        // Built before the bridge, which takes a reference to it. The sender hands back just the
        // response body, the value onSent later receives as the answer.
        queue = std::make_unique<OfflineEditQueue>(OfflineEditQueue::Dependencies {
            queuePrefs, gate, links, [this](http::Request request) -> QCoro::Task<QVariant> {
                const http::Response response = co_await server->api->client().send(request);
                co_return response.body;
            } });
        bridge = std::make_unique<StudyCheckQueueBridge>(StudyCheckQueueBridge::Dependencies { *queue, gate,
            [this](QString lectureId) -> QCoro::Task<StudyCheckValue> {
                // Counted before the hold and again after the answer, so a test can wait for the
                // moment when a fetch has begun but not returned.
                ++fetches;
                if (heldFetch) {
                    // The future is copied into the coroutine frame, so the suspended wait does
                    // not go back to the optional member.
                    const async::Future<void> released = heldFetch->future();
                    co_await released;
                }
                QCoro::Task<StudyCheckValue> reading = server->api->getStudyCheck(lectureId);
                const StudyCheckValue answer = co_await std::move(reading);
                ++fetchesAnswered;
                co_return answer;
            },
            [this](QString lectureId) -> QCoro::Task<void> {
                listRefreshes.append(lectureId);
                co_return;
            } });
        bridge->install();
    }

    // Pending events run first, while the objects they may resume into still exist. The bridge
    // then goes before the queue it refers to, and the queue before the server its sender uses.
    // The global boundary is cleared because it points at a member of this fixture.
    void TearDown() override
    {
        test::drainEvents();
        bridge.reset();
        queue.reset();
        server.reset();
        setAccountBoundary(nullptr);
        LocalDatabaseTest::TearDown();
    }

    bool tick(qint64 index, bool on) { return await(bridge->save(lecture, { { index, on } }, user)); }
    std::optional<StudyCheckValue> copy() const { return copies.read(lecture); }
    // Reads the stored list rather than asking the queue; each entry is one request as JSON text,
    // and a missing key gives an empty list.
    QList<QJsonObject> queued() const
    {
        QList<QJsonObject> out;
        for (const QString &text : queuePrefs.getStringList(bridgeQueueKey).value_or(QStringList()))
            out.append(QJsonDocument::fromJson(text.toUtf8()).object());
        return out;
    }
    // With nothing queued this is an empty object, because value(0) falls back to a default one.
    // Tests that expect a key to be absent therefore check the queue size as well.
    QJsonObject queuedBody() const { return queued().value(0).value(QStringLiteral("body")).toObject(); }
    std::vector<fakebackend::RecordedRequest> puts() const
    {
        return server->backend.requestsTo("PUT", studyCheckPath(lecture).toStdString());
    }
    /// The server's study check as another device left it.
    void givenServerCheck(QList<qint64> indices, const QString &stamp)
    {
        // Works on a copy of the stored task and adds it again, so the title and status stay and
        // only the check changes.
        fakebackend::FakeTask task = *server->library.task(server->user, lecture.toStdString());
        QJsonArray array;
        for (qint64 index : indices)
            array.append(index);
        task.studyCheckJson = QJsonDocument(QJsonObject { { "checked_indices", array }, { "updated_at", stamp } })
                                  .toJson(QJsonDocument::Compact)
                                  .toStdString();
        // Differs from the id the bridge makes for its own first save, so the stored check cannot
        // pass for that save sent twice.
        task.studyCheckFirstSaveId = "another-device";
        server->library.addTask(server->user, task);
    }
    // The request in the form the queue passes to onSent and onConflict. The user and merge key
    // must match the bridge's own, or the call would concern another account or lecture.
    QueuedEdit sentEdit(QList<qint64> indices) const
    {
        QJsonArray array;
        for (qint64 index : indices)
            array.append(index);
        return { QStringLiteral("PUT"), studyCheckPath(lecture), { { "checked_indices", array } }, user,
            studyCheckQueueMergeKey(lecture) };
    }
    /// Holds the lecture's gate key until the returned promise is set, as a send of the queue would.
    std::pair<async::Promise<void>, QCoro::Task<void>> holdGate()
    {
        async::Promise<void> release;
        // Captures live in the lambda object, not in the coroutine frame, so the future is copied
        // to a local before the first suspension.
        std::function<QCoro::Task<void>()> held = [done = release.future()]() -> QCoro::Task<void> {
            const async::Future<void> waiting = done;
            co_await waiting;
        };
        // Takes the same key as the bridge's saves for this lecture, so a save started afterwards
        // has to wait for its turn.
        QCoro::Task<void> turn = gate.run<void>(studyCheckQueueMergeKey(lecture), std::move(held));
        return { release, std::move(turn) };
    }

    // Declared first and so destroyed last, after the members that may still hold timers on it.
    async::ManualTime time;
    std::unique_ptr<test::SignedInLibrary> server;
    QString user;
    QString lecture;
    ManualAccountBoundary boundary;
    prefs::MemoryPreferences queuePrefs;
    EditWriteGate gate;
    OnlineLinks links;
    std::unique_ptr<OfflineEditQueue> queue;
    std::unique_ptr<StudyCheckQueueBridge> bridge;
    StudyCheckRepository copies;
    // While empty, fetches go straight to the server. Once filled, each fetch waits until the
    // promise is set.
    std::optional<async::Promise<void>> heldFetch;
    int fetches = 0;
    int fetchesAnswered = 0;
    QStringList listRefreshes;
};

// The two stamps lie a day apart, A before B, so a test can name the earlier and the later side.
const QString stampA = QStringLiteral("2026-03-01T00:00:00.000Z");
const QString stampB = QStringLiteral("2026-03-02T00:00:00.000Z");

// Lets stamps be compared as instants, so a different spelling of the same time does not matter.
std::optional<time::Instant> at(const QString &stamp)
{
    return time::parseIso(stamp);
}

TEST_F(StudyCheckBridgeTest, ABurstOfTicksChangesTheCopyAtOnceAndSendsOnePutWithTheFinalSet600msAfterTheLast)
{
    // Index 0 is ticked and then unticked, so the sets run {0}, {0,2}, {0,2,3}, {2,3}, {2,3,4};
    // the final one shows that removals are merged too.
    const std::pair<qint64, bool> taps[] = { { 0, true }, { 2, true }, { 3, true }, { 0, false }, { 4, true } };
    QList<qint64> expected;
    QStringList firstSaveIds;
    for (const auto &[index, on] : taps) {
        ASSERT_TRUE(tick(index, on));
        if (on)
            expected.append(index);
        else
            expected.removeAll(index);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(copy(), (StudyCheckValue { expected, std::nullopt })) << "the copy changes with the tap";
        ASSERT_EQ(queued().size(), 1) << "one merged request per lecture";
        EXPECT_FALSE(queuedBody().contains(QStringLiteral("base_updated_at"))) << "a first save has no base";
        firstSaveIds.append(queuedBody().value(QStringLiteral("first_save_id")).toString());
        // Less than the 600 ms delay, so each tap has to restart the wait. Counted from the first
        // tap, the wake would fall due only 100 ms after this loop ends.
        time.advance(100ms);
    }
    EXPECT_EQ(queuedBody().value(QStringLiteral("checked_indices")).toArray(), QJsonArray({ 2, 3, 4 }));
    EXPECT_FALSE(firstSaveIds.first().isEmpty());
    EXPECT_EQ(firstSaveIds, QStringList(5, firstSaveIds.first())) << "every unanswered first save carries one id";

    // The wake is 600 ms after the last tick (100 ms of it passed already).
    time.advance(499ms);
    EXPECT_FALSE(test::spinUntil([&] { return !puts().empty(); }, 300ms)) << "the queue woke early";
    // 100 + 499 + 1 makes exactly 600 ms since the last tick.
    time.advance(1ms);
    // The PUT alone is too early a sign: the acknowledgement still has to empty the queue and
    // write the server's stamp into the copy.
    ASSERT_TRUE(test::spinUntil([&] { return queued().isEmpty() && copy() && copy()->updatedAt; }));
    ASSERT_EQ(puts().size(), 1u);
    const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(puts().front().body)).object();
    EXPECT_EQ(sent.value(QStringLiteral("checked_indices")).toArray(), QJsonArray({ 2, 3, 4 }));
    EXPECT_EQ(sent.value(QStringLiteral("first_save_id")).toString(), firstSaveIds.first());
    EXPECT_EQ(copy()->indices, (QList<qint64> { 2, 3, 4 }));
    EXPECT_EQ(listRefreshes, QStringList { lecture });

    // Once acknowledged, the next tick is based on the server's stamp and names no first save.
    ASSERT_TRUE(tick(5, true));
    EXPECT_EQ(at(queuedBody().value(QStringLiteral("base_updated_at")).toString()), copy()->updatedAt);
    EXPECT_FALSE(queuedBody().contains(QStringLiteral("first_save_id")));
}

TEST_F(StudyCheckBridgeTest, AnAcknowledgementKeepsNewerTicksTakesTheLaterStampAndRaisesTheQueuedBase)
{
    const struct
    {
        const char *name;
        std::optional<QString> copyStamp;
        QString answerStamp;
        QString kept;
    } cases[] = {
        { "a copy never acknowledged takes the answer's stamp", std::nullopt, stampA, stampA },
        { "an older copy stamp moves forward", stampA, stampB, stampB },
        { "a later copy stamp stays", stampB, stampA, stampB },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests merge per lecture, so one left from the previous case would mix into this one.
        queuePrefs.remove(bridgeQueueKey);
        const std::optional<time::Instant> copyStamp = c.copyStamp ? at(*c.copyStamp) : std::nullopt;
        // The request sent held index 1; index 2 was ticked and queued while it travelled.
        stored(StudyCheckEntity::of(lecture, { 1, 2 }, copyStamp));
        await(queue->enqueueRequest(studyCheckPutRequest(lecture, { 1, 2 }, copyStamp, std::nullopt),
            queue->clearGeneration(), user, studyCheckQueueMergeKey(lecture)));

        // The answer covers index 1 alone. Taking it over whole would lose index 2, so the bridge
        // may use its stamp but not its set.
        await(bridge->onSent(sentEdit({ 1 }),
            QVariantMap { { "checked_indices", QVariantList { 1 } }, { "updated_at", c.answerStamp } }));

        EXPECT_EQ(copy(), (StudyCheckValue { { 1, 2 }, at(c.kept) }));
        // The waiting request must move along with the copy: in the second case its base goes from
        // stampA to stampB, so index 2 is sent on the newest known state.
        EXPECT_EQ(at(queuedBody().value(QStringLiteral("base_updated_at")).toString()), at(c.kept));
    }

    // Another account's request, or an answer that is no object, changes nothing.
    stored(StudyCheckEntity::of(lecture, { 7 }, std::nullopt));
    QueuedEdit foreign = sentEdit({ 1 });
    foreign.userId = QStringLiteral("someone-else");
    // If this were accepted, the copy would become empty and gain stampB, so either change would
    // show in the check below.
    await(bridge->onSent(foreign, QVariantMap { { "checked_indices", QVariantList {} }, { "updated_at", stampB } }));
    await(bridge->onSent(sentEdit({ 1 }), QVariant(QStringLiteral("ok"))));
    EXPECT_EQ(copy(), (StudyCheckValue { { 7 }, std::nullopt }));
}

TEST_F(StudyCheckBridgeTest, AConflictMovesTheEpochOnAndTheRefetchReplacesTheRefusedTicks)
{
    givenServerCheck({ 4 }, stampB);
    ASSERT_TRUE(tick(1, true));
    // A second tick's save waits at the gate while the queue sends the first: the conflict comes in between.
    auto [release, sending] = holdGate();
    // The copy changes before the save waits at the gate, which is why both ticks are visible on
    // the next line without awaiting it.
    QCoro::Task<bool> inFlight = bridge->save(lecture, { { 3, true } }, user);
    EXPECT_EQ(copy(), (StudyCheckValue { { 1, 3 }, std::nullopt }));

    // The queue drops the refused request before it tells the bridge.
    queuePrefs.remove(bridgeQueueKey);
    bridge->onConflict(sentEdit({ 1 }));
    // The waiting save began in epoch 0. Once released it finds epoch 1 and queues nothing, as its
    // tick belongs to the refused state.
    EXPECT_EQ(bridge->epochOf(lecture), 1);
    release.setValue();
    EXPECT_TRUE(await(std::move(inFlight)));
    // Neither tick gave the copy a stamp, so a stamp appearing means the refetch has written.
    ASSERT_TRUE(test::spinUntil([&] { return copy() && copy()->updatedAt; }));

    EXPECT_EQ(copy(), (StudyCheckValue { { 4 }, at(stampB) })) << "the server's state wins after a conflict";
    EXPECT_TRUE(queued().isEmpty()) << "a save of the old epoch queues nothing";
}

// The same outcome with no direct call into the bridge: the tick goes out without a base, the
// server already holds another device's check, and its refusal sets off the refetch.
TEST_F(StudyCheckBridgeTest, ARealConflictFromTheServerEndsWithItsState)
{
    givenServerCheck({ 4 }, stampB);
    ASSERT_TRUE(tick(1, true));
    time.advance(600ms);
    ASSERT_TRUE(test::spinUntil([&] { return copy() && copy()->updatedAt; }));
    EXPECT_EQ(copy(), (StudyCheckValue { { 4 }, at(stampB) }));
    EXPECT_EQ(bridge->epochOf(lecture), 1);
    EXPECT_TRUE(queued().isEmpty());
    // A refused request is dropped and not sent again, so one PUT is all the server sees.
    EXPECT_EQ(puts().size(), 1u);
}

TEST_F(StudyCheckBridgeTest, ARefetchDoesNotWriteOverATickThatBeganAfterIt)
{
    givenServerCheck({ 4 }, stampB);
    stored(StudyCheckEntity::of(lecture, { 1 }, at(stampA)));
    heldFetch.emplace();
    bridge->onConflict(sentEdit({ 1 }));
    // Waits until the refetch has begun, so the tick below surely comes after it.
    ASSERT_TRUE(test::spinUntil([&] { return fetches == 1; }));

    ASSERT_TRUE(tick(2, true));
    heldFetch->setValue();
    ASSERT_TRUE(test::spinUntil([&] { return fetchesAnswered == 1; }));
    // The expected result is that nothing changes, so the bridge first gets the chance to act on
    // the answer; checking sooner would prove nothing.
    test::drainEvents();

    EXPECT_EQ(copy(), (StudyCheckValue { { 1, 2 }, at(stampA) }));
    ASSERT_EQ(queued().size(), 1) << "the refused ticks and the new one go again, on the copy's old base";
    EXPECT_EQ(at(queuedBody().value(QStringLiteral("base_updated_at")).toString()), at(stampA));
}

// The copy always starts as {1} at stampA and the server holds {9}, so the index shows which side
// won. The third case pairs a later server stamp with a queued request, and the request decides.
TEST_F(StudyCheckBridgeTest, ARefreshReplacesTheCopyOnlyWithAStrictlyLaterStampAndNothingPending)
{
    const struct
    {
        const char *name;
        QString serverStamp;
        bool queuedTick;
        bool replaced;
    } cases[] = {
        { "an equal stamp never replaces", stampA, false, false },
        { "a later stamp replaces", stampB, false, true },
        { "a queued request keeps the copy", stampB, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        queuePrefs.remove(bridgeQueueKey);
        givenServerCheck({ 9 }, c.serverStamp);
        stored(StudyCheckEntity::of(lecture, { 1 }, at(stampA)));
        if (c.queuedTick)
            await(queue->enqueueRequest(studyCheckPutRequest(lecture, { 1 }, at(stampA), std::nullopt),
                queue->clearGeneration(), user, studyCheckQueueMergeKey(lecture)));

        await(bridge->refresh(lecture, false, false));

        EXPECT_EQ(copy(),
            c.replaced ? (StudyCheckValue { { 9 }, at(c.serverStamp) }) : (StudyCheckValue { { 1 }, at(stampA) }));
    }
}

// The save waits at the gate while the account changes. It must look at the account again when its
// turn comes, or the first user's tick would be queued during someone else's session.
TEST_F(StudyCheckBridgeTest, ASaveWhoseTurnComesAfterAnotherUserSignedInQueuesNothing)
{
    auto [release, sending] = holdGate();
    QCoro::Task<bool> saving = bridge->save(lecture, { { 0, true } }, user);
    boundary.setAccountId(QStringLiteral("someone-else"));
    release.setValue();

    EXPECT_TRUE(await(std::move(saving))) << "the tap is in the copy";
    EXPECT_EQ(copy(), (StudyCheckValue { { 0 }, std::nullopt }));
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(StudyCheckBridgeTest, TheSampleLectureAndAnEmptyTapWriteNothing)
{
    const QString sample = QStringLiteral("sample_lecture");
    // Success is reported although nothing is stored, so a caller cannot take the skipped save for
    // a failure.
    EXPECT_TRUE(await(bridge->save(sample, { { 0, true } }, user)));
    EXPECT_TRUE(await(bridge->save(lecture, {}, user)));
    await(bridge->refresh(sample, true, true));
    await(bridge->restore(sample));

    EXPECT_FALSE(copies.read(sample));
    EXPECT_FALSE(copy());
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_EQ(fetches, 0);
    // A clock still at 0 shows that no tick was registered; one registered here could make later
    // server snapshots look outdated.
    EXPECT_EQ(bridge->localEdits().toggleClock(), 0);
}

// The queued PUT holds the full set and the base stamp, which is enough to rebuild the copy as {2,
// 5} at stampA without asking the server.
TEST_F(StudyCheckBridgeTest, ALostCopyComesBackFromTheQueuedRequest)
{
    await(queue->enqueueRequest(studyCheckPutRequest(lecture, { 2, 5 }, at(stampA), std::nullopt),
        queue->clearGeneration(), user, studyCheckQueueMergeKey(lecture)));
    await(bridge->restore(lecture));
    EXPECT_EQ(copy(), (StudyCheckValue { { 2, 5 }, at(stampA) }));

    // A copy that exists is never replaced by it.
    stored(StudyCheckEntity::of(lecture, { 1 }, std::nullopt));
    await(bridge->restore(lecture));
    EXPECT_EQ(copy(), (StudyCheckValue { { 1 }, std::nullopt }));
}

} // namespace
} // namespace tavoni
