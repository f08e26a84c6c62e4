/*
 * Exercises the offline edit queue, which stores edits as JSON strings in a preference list,
 * merges those sharing a key and replays them through a sender. One fixture keeps the queue's
 * surroundings in memory and takes the sender as a parameter; a second wraps it and sends to a
 * fake backend. Tests enqueue edits, start a flush or a maintenance call, then read back the
 * stored list, the number of sends and what the acknowledgers recorded. The signed-in account
 * comes from a process-wide boundary, installed before the queue is built and removed after it is
 * destroyed.
 */
#include "app/services/library/offline_edit_queue.h"
#include "tests/doubles/manual_account_boundary.h"

#include "app/core/account_boundary.h"
#include "app/core/retry_jitter.h"
#include "app/services/session/device_owner.h"
#include "app/services/study/edit_write_gate.h"
#include "platform/async/future.h"
#include "platform/async/spawn.h"
#include "platform/time/iso8601.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::Reply;
using test::await;

// Tests seed and read the list under this key directly, so it has to equal the key the queue uses,
// or seeded entries would go unnoticed.
const QString queueKey = QStringLiteral("offline_edit_queue_v1");

/// Connectivity a test sets by hand.
class FakeConnectivity final : public QueueConnectivity
{
public:
    bool offline = false;
    bool unknown = false;
    std::function<void()> listener;

    bool isOffline() override
    {
        // Checked before the offline flag, so a test that sets both gets the exception.
        if (unknown)
            throw std::runtime_error("no answer");
        return offline;
    }
    // Holds one callback at a time. Passing an empty function clears it, which is how a test can
    // see that the queue stopped watching.
    void watchChanges(std::function<void()> onChange) override { listener = std::move(onChange); }
};

/// A queue over preferences in memory, with the given account signed in; requests go to `send`.
struct QueueFixture
{
    explicit QueueFixture(QueuedEditSender send, QString signedIn = QStringLiteral("u1"))
    {
        boundary.setAccountId(signedIn);
        setAccountBoundary(&boundary);
        queue = std::make_unique<OfflineEditQueue>(
            OfflineEditQueue::Dependencies { preferences, gate, connectivity, std::move(send) });
    }
    ~QueueFixture()
    {
        // The acknowledgers append to `sent` and `conflicts`, which are declared after the queue
        // and would be destroyed before it. Resetting the queue here ends it while those lists and
        // the boundary still exist.
        queue.reset();
        setAccountBoundary(nullptr);
    }

    // A missing key reads as an empty list, so this alone cannot tell a cleared queue from one
    // that was stored empty.
    QStringList stored() const { return preferences.getStringList(queueKey).value_or(QStringList()); }
    // Text that does not decode becomes an empty object instead of being skipped, so indices here
    // match those of the stored list, and such an entry shows up in the paths as an empty string.
    QList<QJsonObject> entries() const
    {
        QList<QJsonObject> out;
        for (const QString &text : stored())
            out.append(QJsonDocument::fromJson(text.toUtf8()).object());
        return out;
    }
    QStringList paths() const
    {
        QStringList out;
        for (const QJsonObject &entry : entries())
            out.append(entry.value(QStringLiteral("path")).toString());
        return out;
    }
    // Reads the clear generation at the moment of the call, so the write counts as current. A test
    // of a late writer has to call the queue itself with a generation it took earlier.
    void enqueue(const ApiEditRequest &edit, std::optional<QString> mergeKey = std::nullopt,
        std::optional<QString> owner = QStringLiteral("u1"))
    {
        await(queue->enqueueRequest(edit, queue->clearGeneration(), owner, mergeKey));
    }
    void installAcknowledgers()
    {
        queue->setSentAcknowledger([this](QueuedEdit edit, QVariant response) -> QCoro::Task<void> {
            sent.append({ edit.path, response });
            co_return;
        });
        queue->setConflictAcknowledger([this](QueuedEdit edit) { conflicts.append(edit.path); });
    }

    prefs::MemoryPreferences preferences;
    EditWriteGate gate;
    FakeConnectivity connectivity;
    ManualAccountBoundary boundary;
    std::unique_ptr<OfflineEditQueue> queue;
    QList<std::pair<QString, QVariant>> sent;
    QStringList conflicts;
};

// Without a base the key is left out altogether, not written as null, so the merge tests can tell
// an absent base from a present one.
QJsonObject bodyWith(QJsonArray indices, std::optional<QString> base)
{
    QJsonObject body { { QStringLiteral("checked_indices"), indices } };
    if (base)
        body.insert(QStringLiteral("base_updated_at"), *base);
    return body;
}

ApiEditRequest studyCheckSave(const QString &lectureId, QJsonObject body)
{
    return { QStringLiteral("PUT"), studyCheckPath(lectureId), std::move(body) };
}

// For tests in which the queue may store but not send. The failure is recorded without throwing,
// so the coroutine still returns a value and the test runs on to its other checks.
QueuedEditSender unreachable()
{
    return [](http::Request) -> QCoro::Task<QVariant> {
        ADD_FAILURE() << "nothing may be sent";
        co_return QVariant();
    };
}

TEST(OfflineEditQueueEnqueue, SavesOfOneKeyMergeIntoOneEntryWithTheLaterBase)
{
    const QString early = QStringLiteral("2026-03-01T00:00:00.000Z");
    const QString late = QStringLiteral("2026-03-02T00:00:00.000Z");
    // An absent merged base means the key must be missing from the stored body. In the time zone
    // case 09:00 at +09:00 is 00:00 UTC, the same instant as the second base, and the result is
    // expected in the UTC spelling with milliseconds.
    const struct
    {
        const char *what;
        std::optional<QString> firstBase;
        std::optional<QString> secondBase;
        std::optional<QString> mergedBase;
    } cases[] = {
        { "the second is later", early, late, late },
        { "the second is earlier", late, early, late },
        { "the second has no base: the first's is kept", early, std::nullopt, early },
        { "only the second has a base", std::nullopt, late, late },
        { "neither has a base", std::nullopt, std::nullopt, std::nullopt },
        { "the first's base is no time: it stays as written", QStringLiteral("soon"), late, QStringLiteral("soon") },
        { "the same instant written in another zone", QStringLiteral("2026-03-02T09:00:00+09:00"), late,
            QStringLiteral("2026-03-02T00:00:00.000Z") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QueueFixture f(unreachable());
        const QString key = studyCheckQueueMergeKey(QStringLiteral("L1"));
        // An entry without a merge key goes first, to show that merging leaves its place alone.
        f.enqueue({ QStringLiteral("POST"), quizAttemptPath(QStringLiteral("Q1")), {} });
        QJsonObject first = bodyWith({ 1 }, c.firstBase);
        first.insert(QStringLiteral("first_save_id"), QStringLiteral("f1"));
        f.enqueue(studyCheckSave(QStringLiteral("L1"), first), key);
        // Sits between the two saves of L1, so the final order shows where the merged entry lands:
        // behind L2, in the later save's place, not in the first one's.
        f.enqueue(studyCheckSave(QStringLiteral("L2"), bodyWith({ 9 }, std::nullopt)),
            studyCheckQueueMergeKey(QStringLiteral("L2")));
        f.enqueue(studyCheckSave(QStringLiteral("L1"), bodyWith({ 1, 2 }, c.secondBase)), key);

        const QList<QJsonObject> entries = f.entries();
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(f.paths(),
            (QStringList { quizAttemptPath(QStringLiteral("Q1")), studyCheckPath(QStringLiteral("L2")),
                studyCheckPath(QStringLiteral("L1")) }));
        const QJsonObject merged = entries[2].value(QStringLiteral("body")).toObject();
        // The indices are those of the later save, while the first save's id survives although the
        // later body does not carry it.
        EXPECT_EQ(merged.value(QStringLiteral("checked_indices")), QJsonArray({ 1, 2 }));
        EXPECT_EQ(merged.value(QStringLiteral("first_save_id")), QJsonValue(QStringLiteral("f1")));
        if (c.mergedBase)
            EXPECT_EQ(merged.value(QStringLiteral("base_updated_at")).toString(), *c.mergedBase);
        else
            EXPECT_FALSE(merged.contains(QStringLiteral("base_updated_at")));
        EXPECT_EQ(entries[2].value(QStringLiteral("merge_key")).toString(), key);
    }
}

TEST(OfflineEditQueueEnqueue, EntryRecordsOwnerTimeAndAFreshIdInTheWrittenOrder)
{
    // Nobody is signed in, so an edit without an owner takes the device owner from the
    // preferences, here "owner". The second edit names u2, and that name is used instead.
    QueueFixture f(unreachable(), QString());
    f.boundary.setAccountId(std::nullopt);
    f.preferences.setString(deviceOwnerKey, QStringLiteral("owner"));
    f.enqueue(wrongNoteDeleteRequest(QStringLiteral("L1"), 3, QStringLiteral("Q9")), std::nullopt, std::nullopt);
    f.enqueue(
        wrongNoteDeleteRequest(QStringLiteral("L1"), 3, QStringLiteral("Q9")), std::nullopt, QStringLiteral("u2"));

    const QStringList stored = f.stored();
    ASSERT_EQ(stored.size(), 2);
    // The raw text is compared because a parsed QJsonObject sorts its keys and would hide the
    // written order.
    EXPECT_TRUE(stored[0].startsWith(QStringLiteral(R"({"queue_id":")"))) << stored[0].toStdString();
    EXPECT_TRUE(stored[0].contains(QStringLiteral(
        R"("method":"DELETE","path":"/api/v1/lectures/L1/wrong-notes/Q9/3","body":{},"user_id":"owner","enqueued_at":")")))
        << stored[0].toStdString();
    const QList<QJsonObject> entries = f.entries();
    EXPECT_EQ(entries[1].value(QStringLiteral("user_id")).toString(), QStringLiteral("u2"));
    // Two identical requests without a merge key stay two entries, each with its own id.
    EXPECT_NE(entries[0].value(QStringLiteral("queue_id")), entries[1].value(QStringLiteral("queue_id")));
    EXPECT_TRUE(time::parseIso(entries[0].value(QStringLiteral("enqueued_at")).toString()));
}

TEST(OfflineEditQueueEnqueue, AStaleGenerationOrAnotherSignedInUserStoresNothing)
{
    const struct
    {
        const char *what;
        bool clearedSinceWriterBegan;
        std::optional<QString> owner;
    } cases[] = {
        { "the queue was cleared after the writer began", true, QStringLiteral("u1") },
        { "another account is signed in", false, QStringLiteral("u2") },
        { "the writer knew no account while one is signed in", false, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QueueFixture f(unreachable());
        const QString key = studyCheckQueueMergeKey(QStringLiteral("L1"));
        // Taken before the clear, as a writer that began earlier would hold it.
        const qint64 generation = f.queue->clearGeneration();
        if (c.clearedSinceWriterBegan)
            await(f.queue->clearQueue());
        // Puts a current entry under the same key first. A refused write must neither add its own
        // entry nor remove the one it would have replaced.
        f.enqueue(studyCheckSave(QStringLiteral("L1"), bodyWith({ 1 }, std::nullopt)), key);
        const QStringList before = f.stored();

        // Each case has one reason for refusal: the first passes the outdated generation with the
        // right owner, the others the current generation with an owner that differs from the
        // signed-in account.
        await(f.queue->enqueueRequest(studyCheckSave(QStringLiteral("L1"), bodyWith({ 2 }, std::nullopt)),
            c.clearedSinceWriterBegan ? generation : f.queue->clearGeneration(), c.owner, key));
        EXPECT_EQ(f.stored(), before); // the entry it would have merged away stays as it was
    }
}

TEST(OfflineEditQueueEnqueue, ARequestThatCouldNeverBeReplayedIsRefused)
{
    // The refusal comes as an exception at enqueue time, for the method in one call and for the
    // parent segment in the path in the other, and nothing reaches the preferences.
    QueueFixture f(unreachable());
    EXPECT_THROW(f.enqueue({ QStringLiteral("GET"), studyCheckPath(QStringLiteral("L1")), {} }), std::invalid_argument);
    EXPECT_THROW(f.enqueue({ QStringLiteral("PUT"), QStringLiteral("/api/v1/../x"), {} }), std::invalid_argument);
    EXPECT_TRUE(f.stored().isEmpty());
}

/// The queue against the fake backend, with the demo account signed in and both acknowledgers installed.
struct BackendQueue
{
    BackendQueue()
        : f(
            [this](http::Request request) -> QCoro::Task<QVariant> {
                // Counts calls made by the queue, not requests on the wire. A resend that the
                // client makes by itself does not raise it.
                ++sends;
                const http::Response response = co_await lib.api->client().send(std::move(request));
                co_return response.body;
            },
            QString::fromStdString(lib.user))
    {
        f.installAcknowledgers();
    }

    void flush() { await(f.queue->flushIfOnline()); }

    // Declared before the queue fixture because the account name is read from it while that
    // fixture is being built, and because the sender uses it for as long as the queue lives.
    test::SignedInLibrary lib;
    int sends = 0;
    QueueFixture f;
};

const std::string firstPath = "/api/v1/quizzes/Q1/attempts";
const std::string otherPath = "/api/v1/quizzes/Q2/attempts";

TEST(OfflineEditQueueReplay, EachStatusDecidesWhetherTheEntryStaysAndWhatItHoldsBack)
{
    // The three outcomes are: the entry leaves and its path goes on, the entry stays and holds
    // back its own path, or the pass ends and later paths are not tried either.
    enum class Then { removed, kept, stopsPass };
    const struct
    {
        int status;
        Then then;
        bool conflictAcknowledged = false;
    } cases[] = {
        { 200, Then::removed },
        { 409, Then::removed, true },
        { 400, Then::removed },
        { 403, Then::removed },
        { 404, Then::removed },
        { 422, Then::removed },
        { 408, Then::kept },
        { 425, Then::kept },
        { 426, Then::kept },
        { 429, Then::kept },
        { 500, Then::kept },
        { 503, Then::kept },
        { 401, Then::stopsPass },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        BackendQueue q;
        const QString user = QString::fromStdString(q.lib.user);
        // The status under test answers the first entry and 200 the ones after it. Three entries
        // can go out against two replies, so the test relies on the last reply being repeated.
        q.lib.backend.onSequence("POST", "/api/v1/quizzes/:sessionId/attempts",
            { Reply::json(c.status, c.status < 400 ? R"({"ok":1})" : R"({"error":"X"})"), Reply::json(200, "{}") });
        if (c.status == 401) // the client refreshes and resends once on 401: the resend is refused too
            q.lib.backend.onSequence("POST", "/api/v1/quizzes/:sessionId/attempts",
                { Reply::json(401, "{}"), Reply::json(401, "{}"), Reply::json(200, "{}") });
        // Two entries share Q1's path and one uses Q2's, so a single pass shows both the wait
        // within a path and the independence of other paths.
        q.f.enqueue(quizAttemptRequest(true, 1, QStringLiteral("Q1"), QStringLiteral("A")), std::nullopt, user);
        q.f.enqueue(quizAttemptRequest(true, 2, QStringLiteral("Q1"), QStringLiteral("B")), std::nullopt, user);
        q.f.enqueue(quizAttemptRequest(true, 1, QStringLiteral("Q2"), QStringLiteral("C")), std::nullopt, user);

        q.flush();

        const auto toFirst = q.lib.backend.requestsTo("POST", firstPath);
        const auto toOther = q.lib.backend.requestsTo("POST", otherPath);
        switch (c.then) {
        case Then::removed: // the follower of the same path goes out too
            EXPECT_EQ(q.f.paths(), QStringList());
            EXPECT_EQ(toFirst.size(), 2u);
            EXPECT_EQ(toOther.size(), 1u);
            break;
        case Then::kept: // the follower waits behind it; other paths go on
            // Both Q1 entries remain, the failed one and its unsent follower, while the Q2 entry
            // was delivered and left.
            EXPECT_EQ(
                q.f.paths(), (QStringList { QString::fromStdString(firstPath), QString::fromStdString(firstPath) }));
            EXPECT_EQ(toFirst.size(), 1u);
            EXPECT_EQ(toOther.size(), 1u);
            break;
        case Then::stopsPass:
            EXPECT_EQ(q.f.stored().size(), 3);
            EXPECT_EQ(toOther.size(), 0u);
            // One call by the queue, although the client put two requests on the wire for it.
            EXPECT_EQ(q.sends, 1);
            break;
        }
        // Of the statuses listed, 409 alone reaches the conflict acknowledger, and once, for the
        // first entry. The other client errors that remove an entry do so without a conflict.
        EXPECT_EQ(
            q.f.conflicts, c.conflictAcknowledged ? QStringList { QString::fromStdString(firstPath) } : QStringList());
        if (c.status == 200) {
            ASSERT_EQ(q.f.sent.size(), 3);
            // The response body is handed on to the acknowledger, so a caller can use what the
            // server returned.
            EXPECT_EQ(q.f.sent[0].second.toMap().value(QStringLiteral("ok")), QVariant(1));
        }
    }
}

TEST(OfflineEditQueueReplay, AnEntryThatCouldAimElsewhereLeavesTheQueueUnsent)
{
    // The paths vary one feature each: a host or scheme, dot segments plain or percent-encoded, an
    // empty segment, backslashes, a trailing slash, a query, another API version. The last three
    // rows keep a good path and change the method; lower-case "post" shows that the match is
    // case-sensitive.
    const struct
    {
        const char *method;
        const char *path;
    } cases[] = {
        { "POST", "//evil.example/api/v1/x" },
        { "POST", "http://evil.example/api/v1/x" },
        { "POST", "/api/v1/../../admin" },
        { "POST", "/api/v1/%2e%2E/admin" },
        { "POST", "/api/v1/a/%2e/b" },
        { "POST", "/api/v1//evil.example" },
        { "POST", "/api/v1/x\\..\\y" },
        { "POST", "/api/v1/x/" },
        { "POST", "/api/v1/x?to=elsewhere" },
        { "POST", "/api/v2/x" },
        { "GET", "/api/v1/quizzes/Q1/attempts" },
        { "post", "/api/v1/quizzes/Q1/attempts" },
        { "CONNECT", "/api/v1/quizzes/Q1/attempts" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        BackendQueue q;
        const QString user = QString::fromStdString(q.lib.user);
        q.lib.backend.on("POST", "/api/v1/quizzes/:sessionId/attempts", Reply::json(200, "{}"));
        // Written straight into the preferences, because enqueueing refuses a request such as the
        // GET before it is stored.
        QJsonObject unsafe { { QStringLiteral("queue_id"), QStringLiteral("x") },
            { QStringLiteral("method"), QString::fromLatin1(c.method) },
            { QStringLiteral("path"), QString::fromLatin1(c.path) }, { QStringLiteral("body"), QJsonObject() },
            { QStringLiteral("user_id"), user },
            { QStringLiteral("enqueued_at"), QStringLiteral("2026-03-01T00:00:00Z") } };
        // This replaces the whole list, so it has to come before the good entry is enqueued.
        q.f.preferences.setStringList(
            queueKey, { QString::fromUtf8(QJsonDocument(unsafe).toJson(QJsonDocument::Compact)) });
        q.f.enqueue(quizAttemptRequest(true, 1, QStringLiteral("Q1"), QStringLiteral("A")), std::nullopt, user);

        q.flush();

        EXPECT_EQ(q.sends, 1); // only the safe entry behind it
        EXPECT_TRUE(q.f.stored().isEmpty());
    }
}

TEST(OfflineEditQueueReplay, StudyCheckWritesWaitForTheAcknowledgersAndEntriesOfAnotherAccountWait)
{
    BackendQueue q;
    const QString user = QString::fromStdString(q.lib.user);
    q.lib.backend.on("PUT", "/api/v1/lectures/:lectureId/study-check", Reply::json(200, R"({"checked_indices":[1]})"));
    q.lib.backend.on("POST", "/api/v1/quizzes/:sessionId/attempts", Reply::json(200, "{}"));
    // Takes away the acknowledger that the fixture installed, leaving the one for conflicts in
    // place.
    q.f.queue->setSentAcknowledger({});
    q.f.enqueue(studyCheckSave(QStringLiteral("L1"), bodyWith({ 1 }, std::nullopt)),
        studyCheckQueueMergeKey(QStringLiteral("L1")), user);
    // Another account's attempt, queued while it was signed in.
    q.f.boundary.setAccountId(QStringLiteral("someone-else"));
    // The boundary is switched for this call because an edit whose owner is not the signed-in
    // account would be dropped instead of stored.
    q.f.enqueue(quizAttemptRequest(true, 1, QStringLiteral("Q1"), QStringLiteral("A")), std::nullopt,
        QStringLiteral("someone-else"));
    q.f.boundary.setAccountId(user);
    q.f.enqueue(quizAttemptRequest(true, 2, QStringLiteral("Q1"), QStringLiteral("B")), std::nullopt, user);

    q.flush();
    // Two separate reasons add up to zero: the study check has no acknowledger for its result, and
    // the user's own attempt is queued behind the other account's on the same path.
    EXPECT_EQ(q.sends, 0);
    EXPECT_EQ(q.f.stored().size(), 3);

    q.f.installAcknowledgers();
    q.flush();
    EXPECT_EQ(q.sends, 1); // the study check; the attempts still wait behind the other account's
    ASSERT_EQ(q.f.sent.size(), 1);
    EXPECT_EQ(q.f.sent[0].first, studyCheckPath(QStringLiteral("L1")));
    EXPECT_EQ(q.f.stored().size(), 2);

    int dropped = 0;
    q.f.queue->setOnForeignEntriesDropped([&](int count) { dropped = count; });
    // Removes the one entry of the other account. The count is both returned and passed to the
    // callback, which therefore has to be set first.
    EXPECT_EQ(await(q.f.queue->reconcileForUser(user)), 1);
    EXPECT_EQ(dropped, 1);
    q.flush();
    // One more send than before: the user's attempt is now first on its path and can go.
    EXPECT_EQ(q.sends, 2);
    EXPECT_TRUE(q.f.stored().isEmpty());
}

/// A sender that answers 503 (so entries stay and every pass sends them again) and holds its first answer until
/// the test lets it go.
struct HeldSender
{
    int sends = 0;
    async::Promise<void> firstAnswer;

    // The returned function refers to this object, so the tests declare the sender before the
    // queue that uses it, and it is destroyed after it.
    QueuedEditSender sender()
    {
        return [this](http::Request) -> QCoro::Task<QVariant> {
            // The count rises before the wait, so a test can see that the first send is under way
            // while its answer is still held.
            if (++sends == 1) {
                // The named local lives in the coroutine's frame, so the future stays alive while
                // the coroutine is suspended on it.
                const async::Future<void> held = firstAnswer.future();
                co_await held;
            }
            // A 503 keeps the entry, so with one entry queued the number of sends equals the
            // number of passes.
            throw http::RequestFailure(http::RequestFailure::Kind::BadResponse, QStringLiteral("unavailable"),
                http::Response { 503, QVariant(), {} });
        };
    }
};

TEST(OfflineEditQueueReplay, FlushesDuringAPassCostExactlyOneMorePass)
{
    HeldSender held;
    QueueFixture f(held.sender());
    f.enqueue(quizAttemptRequest(true, 1, QStringLiteral("Q1"), QStringLiteral("A")));

    std::vector<async::Future<void>> flushes;
    auto flush = [&] {
        async::Promise<void> done;
        flushes.push_back(done.future());
        // The lambda captures nothing and gets its values as parameters, because parameters are
        // copied into the coroutine's frame while captures would vanish with the temporary lambda
        // at the first suspension.
        async::spawn(
            [](OfflineEditQueue *queue, async::Promise<void> done) -> QCoro::Task<void> {
                QCoro::Task<void> flushing = queue->flushIfOnline();
                co_await std::move(flushing);
                done.setValue();
            }(f.queue.get(), done),
            {});
    };
    flush();
    // Waits until the first pass is held inside its send, so the next three flushes surely fall
    // within that pass.
    ASSERT_TRUE(test::spinUntil([&] { return held.sends == 1; }));
    flush();
    flush();
    flush();
    held.firstAnswer.setValue();
    // The flushes made during the pass must finish too, not just the one that started it.
    ASSERT_TRUE(test::spinUntil([&] {
        return std::all_of(flushes.begin(), flushes.end(), [](const auto &done) { return done.isFinished(); });
    }));
    // Lets any further pass that was scheduled run before the count is taken. Four flushes then
    // give two sends: the running pass and a single one for the three that came during it.
    test::drainEvents();
    EXPECT_EQ(held.sends, 2);
    EXPECT_EQ(f.stored().size(), 1);
}

TEST(OfflineEditQueueReplay, EntriesEnqueuedDuringAPassSurviveItsFinish)
{
    HeldSender held;
    QueueFixture f(held.sender());
    // Dropped at the finish of the pass: malformed.
    f.preferences.setStringList(queueKey, { QStringLiteral("not json") });
    f.enqueue(quizAttemptRequest(true, 1, QStringLiteral("Q1"), QStringLiteral("A")));

    bool passDone = false;
    async::spawn(
        [](OfflineEditQueue *queue, bool *done) -> QCoro::Task<void> {
            QCoro::Task<void> flushing = queue->flushIfOnline();
            co_await std::move(flushing);
            *done = true;
        }(f.queue.get(), &passDone),
        {});
    ASSERT_TRUE(test::spinUntil([&] { return held.sends == 1; }));
    // Stored while the pass is suspended, after it has begun working through the list. If the pass
    // wrote back just the entries it had started with, this one would be lost.
    f.enqueue(quizAttemptRequest(true, 1, QStringLiteral("Q2"), QStringLiteral("B")));
    held.firstAnswer.setValue();
    ASSERT_TRUE(test::spinUntil([&] { return passDone; }));

    // Q1 stays because of the 503, Q2 because it arrived during the pass. The malformed text is
    // gone, or an empty path would stand in front.
    EXPECT_EQ(
        f.paths(), (QStringList { quizAttemptPath(QStringLiteral("Q1")), quizAttemptPath(QStringLiteral("Q2")) }));
}

TEST(OfflineEditQueueReplay, NoPassWhileOfflineSignedOutOrUnsureOfTheLinks)
{
    const struct
    {
        const char *what;
        bool offline;
        bool unknown;
        bool signedIn;
    } cases[] = {
        { "every link is gone", true, false, true },
        { "connectivity cannot answer", false, true, true },
        { "nobody is signed in", false, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QueueFixture f(unreachable());
        // Queued while the account is signed in; the obstacle is set up afterwards, so it affects
        // the flush and not the storing.
        f.enqueue(quizAttemptRequest(true, 1, QStringLiteral("Q1"), QStringLiteral("A")));
        f.connectivity.offline = c.offline;
        f.connectivity.unknown = c.unknown;
        if (!c.signedIn)
            f.boundary.setAccountId(std::nullopt);
        // Must return normally even when the connectivity check throws: not knowing counts as a
        // reason to wait, not as an error for the caller.
        await(f.queue->flushIfOnline());
        EXPECT_EQ(f.stored().size(), 1);
    }
}

TEST(OfflineEditQueueReplay, ABurstOfConnectivityChangesFlushesOnceAfterTheJitteredDelay)
{
    // Declared before the queue fixture, so the manual clock is in place before the queue starts a
    // delay and is still there when the queue is destroyed.
    async::ManualTime time;
    setJitterRandom([] { return 0.5; }); // 2 s + 25 %
    HeldSender held;
    // Answered in advance, so the first send is not held and fails with 503 at once.
    held.firstAnswer.setValue();
    QueueFixture f(held.sender());
    f.enqueue(quizAttemptRequest(true, 1, QStringLiteral("Q1"), QStringLiteral("A")));
    // Starting offline keeps the start itself from sending, so the sends counted later come from
    // the connectivity changes.
    f.connectivity.offline = true;
    f.queue->startOfflineQueue();
    test::drainEvents();
    ASSERT_TRUE(f.connectivity.listener);

    f.connectivity.offline = false;
    f.connectivity.listener();
    // Each change restarts the delay of 2.5 s. The last ones come at 1 s, so the flush is due at
    // 3.5 s; a delay counted from the first change would end at 2.5 s.
    time.advance(1s);
    f.connectivity.listener();
    f.connectivity.listener();
    // Brings the clock to 3.4 s, just short of the flush; the next 200 ms carry it to 3.6 s.
    time.advance(2400ms);
    test::drainEvents();
    EXPECT_EQ(held.sends, 0);
    time.advance(200ms);
    ASSERT_TRUE(test::spinUntil([&] { return held.sends == 1; }));
    // The entry is still queued after the 503, yet no further send follows by itself within these
    // ten seconds.
    time.advance(10s);
    test::drainEvents();
    EXPECT_EQ(held.sends, 1);

    // Leaves a delay pending, so that stopping has something to cancel. Without the cancellation
    // the ten seconds below would produce a second send.
    f.connectivity.listener();
    f.queue->stopOfflineQueue();
    EXPECT_FALSE(f.connectivity.listener);
    time.advance(10s);
    test::drainEvents();
    EXPECT_EQ(held.sends, 1);
    // The jitter source is set for the whole process, so it is put back for the tests that run
    // afterwards.
    setJitterRandom({});
}

TEST(OfflineEditQueueMaintenance, DropsAndRewritesTouchOnlyTheirEntriesAndLeaveUndecodableOnes)
{
    QueueFixture f(unreachable());
    const QString key = studyCheckQueueMergeKey(QStringLiteral("L1"));
    // Takes index 0, so the entries enqueued below start at index 1: L1's study check is 1 and
    // L2's is 2.
    f.preferences.setStringList(queueKey, { QStringLiteral("not json") });
    f.enqueue(studyCheckSave(QStringLiteral("L1"), bodyWith({ 1 }, QStringLiteral("2026-03-02T00:00:00Z"))), key);
    f.enqueue(studyCheckSave(QStringLiteral("L2"), bodyWith({ 1 }, std::nullopt)),
        studyCheckQueueMergeKey(QStringLiteral("L2")));
    f.enqueue(selfCheckAttemptRequest(QStringLiteral("k"), true, QStringLiteral("L1"), QStringLiteral("A")));
    f.enqueue(wrongNoteDeleteRequest(QStringLiteral("L1"), 3, QStringLiteral("Q9")));
    // Both creates go to the same path, so a drop by lecture can tell them apart by the body
    // alone.
    f.enqueue(wrongNoteCreateRequest(QStringLiteral("L1"), 3, {}, QStringLiteral("Q9"), QStringLiteral("A")));
    f.enqueue(wrongNoteCreateRequest(QStringLiteral("L2"), 3, {}, QStringLiteral("Q8"), QStringLiteral("A")));
    f.enqueue(quizAttemptRequest(true, 1, QStringLiteral("Q9"), QStringLiteral("A")));
    f.enqueue(quizAttemptRequest(true, 1, QStringLiteral("Q8"), QStringLiteral("A")));
    f.enqueue({ QStringLiteral("PUT"), QStringLiteral("/api/v1/notes/N1"), {} });

    // The base moves forward only, and an entry without one receives it.
    await(f.queue->rewriteMergeKeyBase(key, *time::parseIso(u"2026-03-01T00:00:00Z")));
    // The older time of 1 March is ignored and 2 March stays, now in the spelling with
    // milliseconds.
    EXPECT_EQ(f.entries()[1].value(QStringLiteral("body")).toObject().value(QStringLiteral("base_updated_at")),
        QJsonValue(QStringLiteral("2026-03-02T00:00:00.000Z")));
    await(f.queue->rewriteMergeKeyBase(key, *time::parseIso(u"2026-03-03T00:00:00Z")));
    await(f.queue->rewriteMergeKeyBase(
        studyCheckQueueMergeKey(QStringLiteral("L2")), *time::parseIso(u"2026-03-04T00:00:00Z")));
    EXPECT_EQ(f.entries()[1].value(QStringLiteral("body")).toObject().value(QStringLiteral("base_updated_at")),
        QJsonValue(QStringLiteral("2026-03-03T00:00:00.000Z")));
    EXPECT_EQ(f.entries()[2].value(QStringLiteral("body")).toObject().value(QStringLiteral("base_updated_at")),
        QJsonValue(QStringLiteral("2026-03-04T00:00:00.000Z")));
    // Rewriting the base keeps the key order of the stored text, with the queue id in front.
    EXPECT_TRUE(f.stored()[1].startsWith(QStringLiteral(R"({"queue_id":")")));

    await(f.queue->dropByPathPrefix(QStringLiteral("/api/v1/notes/")));
    // Quiz attempts carry a quiz id in their path and not the lecture's, so the lecture's quizzes
    // are passed along. This takes the study check, self check and wrong notes of L1 and the
    // attempt on Q9.
    await(f.queue->dropForLecture(QStringLiteral("L1"), { QStringLiteral("Q9") }));
    EXPECT_EQ(f.stored().first(), QStringLiteral("not json"));
    // The first path is skipped because the undecodable entry yields an empty one.
    EXPECT_EQ(f.paths().mid(1),
        (QStringList { studyCheckPath(QStringLiteral("L2")), QStringLiteral("/api/v1/wrong-notes"),
            quizAttemptPath(QStringLiteral("Q8")) }));
    // The remaining create is the one for L2, which the path alone would not show.
    EXPECT_EQ(f.entries()[2].value(QStringLiteral("body")).toObject().value(QStringLiteral("lecture_id")),
        QJsonValue(QStringLiteral("L2")));

    const QList<QueuedEdit> quizEdits = await(f.queue->pendingEditsUnder(QStringLiteral("/api/v1/quizzes/")));
    ASSERT_EQ(quizEdits.size(), 1);
    EXPECT_EQ(quizEdits[0].path, quizAttemptPath(QStringLiteral("Q8")));
    EXPECT_EQ(await(f.queue->pendingEdits()).size(), 3); // the undecodable entry is left out

    await(f.queue->clearQueue());
    // Clearing removes the key itself, and the undecodable entry with it, unlike the selective
    // drops above.
    EXPECT_FALSE(f.preferences.contains(queueKey));
}

// The queue is shared by the device's accounts: a sign-out takes only what the leaving account queued.
TEST(OfflineEditQueueMaintenance, DroppingAnOwnersEntriesKeepsEveryOtherAccountsAndStopsItsLateWriters)
{
    QueueFixture f(unreachable());
    f.preferences.setStringList(queueKey, { QStringLiteral("not json") });
    f.enqueue(studyCheckSave(QStringLiteral("L1"), bodyWith({ 1 }, std::nullopt)));
    f.enqueue({ QStringLiteral("PUT"), QStringLiteral("/api/v1/notes/N1"), {} });
    f.boundary.setAccountId(QStringLiteral("u2"));
    // Belongs to u2 and is stored while u2 is signed in, as the owner check requires.
    f.enqueue(studyCheckSave(QStringLiteral("L2"), bodyWith({ 2 }, std::nullopt)), std::nullopt, QStringLiteral("u2"));
    f.boundary.setAccountId(QStringLiteral("u1"));
    // Stands for a writer of u1 that started before the drop and reaches the queue after it.
    const qint64 writerBegan = f.queue->clearGeneration();

    await(f.queue->dropForOwner(QStringLiteral("u1")));
    // The drop made the earlier generation outdated, so the save for L3 is not stored although u1
    // is signed in again.
    await(f.queue->enqueueRequest(
        studyCheckSave(QStringLiteral("L3"), bodyWith({ 3 }, std::nullopt)), writerBegan, QStringLiteral("u1"), {}));

    // Text that cannot be decoded names no owner, so a drop by owner leaves it where it is.
    EXPECT_EQ(f.stored().first(), QStringLiteral("not json"));
    EXPECT_EQ(f.paths().mid(1), QStringList { studyCheckPath(QStringLiteral("L2")) });
    EXPECT_EQ(f.entries().last().value(QStringLiteral("user_id")), QJsonValue(QStringLiteral("u2")));
}

} // namespace
} // namespace tavoni
