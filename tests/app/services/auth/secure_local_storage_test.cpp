/*
 * Checks how a session is saved, read and removed in the credential store when operations fail,
 * stall or overlap. A removal first sets a marker in the preference store and clears it once the
 * delete is confirmed; a read that finds the marker deletes again and answers "no session". Calls
 * on one storage run in the order they were made, so several tests start their tasks first and
 * await them later. The store's journal and the marker's recorded changes together show which step
 * came first.
 */
#include "platform/securestore/time_limited_secret_store.h"
#include "tests/app/services/auth/session_storage_fixture.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"

#include <QString>

#include <chrono>
#include <vector>

namespace tavoni::test {
namespace {

using QCoro::Task;
using namespace std::chrono_literals;

TEST_F(SessionStorageTest, StoresTheSessionInTheCredentialStoreOnly)
{
    await(storage.persistSession(session));

    EXPECT_EQ(store.entry(key), QString::fromUtf8(session));
    EXPECT_TRUE(await(storage.hasAccessToken()));
    EXPECT_EQ(await(storage.accessToken()), session);
    EXPECT_TRUE(preferences.keys().isEmpty());
    EXPECT_TRUE(notices.isEmpty());

    await(storage.removePersistedSession());
    EXPECT_EQ(store.entry(key), std::nullopt);
    EXPECT_FALSE(await(storage.hasAccessToken()));
    // The number after @ counts the store operations started so far: one write and two reads make
    // 3 when the marker is set, and the delete makes 4 by the time it is cleared.
    EXPECT_EQ(preferences.changes, (QStringList { "set " + marker + " @3", "remove " + marker + " @4" }))
        << "the marker is set before the delete starts and cleared once it is done";
}

// A removal whose delete fails leaves the marker; the next read deletes again and answers "no session", even when
// that delete fails too.
TEST_F(SessionStorageTest, AnUnfinishedRemovalIsFinishedByTheNextRead)
{
    struct Case
    {
        const char *name;
        bool readWithAccessToken;
        bool deleteFailsAgain;
    };
    // Both read methods have to finish the removal, so each is paired with a second delete that
    // works and one that fails.
    const Case cases[] = {
        { "hasAccessToken, delete succeeds", false, false },
        { "hasAccessToken, delete fails again", false, true },
        { "accessToken, delete succeeds", true, false },
        { "accessToken, delete fails again", true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store.setEntry(key, QString::fromUtf8(session));
        store.setFailure(Operation::remove, Kind::Unavailable);
        logLines.clear();

        await(storage.removePersistedSession());
        EXPECT_EQ(preferences.getBool(marker), true);
        // The session is still in the store at this point; the marker alone keeps the next read
        // from handing it out.
        EXPECT_TRUE(store.entry(key).has_value());
        EXPECT_TRUE(logged("[SecureSession] removePersistedSession 실패(삭제 미완 표시 유지): "));

        // A failure that has been set lasts until it is taken back, so without this the read's own
        // delete fails too.
        if (!c.deleteFailsAgain)
            store.setFailure(Operation::remove, std::nullopt);
        if (c.readWithAccessToken)
            EXPECT_EQ(await(storage.accessToken()), std::nullopt);
        else
            EXPECT_FALSE(await(storage.hasAccessToken()));

        EXPECT_EQ(store.entry(key).has_value(), c.deleteFailsAgain);
        EXPECT_EQ(preferences.contains(marker), c.deleteFailsAgain) << "the marker goes only with a confirmed delete";
        EXPECT_EQ(logged("[SecureSession] 남은 세션 재삭제 실패(세션 없음으로 처리): "), c.deleteFailsAgain);
        // A failed second delete has its own log line and must not be reported as a failed read as
        // well.
        EXPECT_FALSE(
            logged("[SecureSession] hasAccessToken 조회 실패") || logged("[SecureSession] accessToken 조회 실패"));

        // The storage is shared by all rows, so a removal that works clears the entry and the
        // marker before the next one.
        store.setFailure(Operation::remove, std::nullopt);
        await(storage.removePersistedSession());
    }
}

// If the write left the marker standing, the next read would take the new session for an
// unfinished removal and delete it.
TEST_F(SessionStorageTest, ASignInAfterAFailedRemovalClearsTheMarker)
{
    store.setEntry(key, QString::fromUtf8(session));
    store.setFailure(Operation::remove, Kind::Failed);
    await(storage.removePersistedSession());
    ASSERT_TRUE(preferences.contains(marker));

    await(storage.persistSession(newerSession));

    EXPECT_FALSE(preferences.contains(marker));
    EXPECT_TRUE(await(storage.hasAccessToken()));
    EXPECT_EQ(await(storage.accessToken()), newerSession);
}

// Both tasks are started before either is awaited, so the removal ends with a newer write already
// waiting and leaves the marker for that write to clear.
TEST_F(SessionStorageTest, ARemovalFollowedAtOnceByAWriteKeepsTheNewSession)
{
    store.setEntry(key, QString::fromUtf8(session));

    Task<void> removal = storage.removePersistedSession();
    Task<void> write = storage.persistSession(newerSession);
    await(std::move(removal));
    await(std::move(write));

    EXPECT_EQ(store.journal(), (QStringList { "remove " + key, "write " + key }));
    // The removal's own clear would show up as "@1", between the delete and the write.
    EXPECT_EQ(preferences.changes, (QStringList { "set " + marker + " @0", "remove " + marker + " @2" }));
    EXPECT_EQ(await(storage.accessToken()), newerSession);
}

// The mirror of the case above: the call made last decides, so the delete runs after the write and
// the removal clears its own marker.
TEST_F(SessionStorageTest, AWriteFollowedAtOnceByARemovalLeavesNoSession)
{
    Task<void> write = storage.persistSession(session);
    Task<void> removal = storage.removePersistedSession();
    await(std::move(write));
    await(std::move(removal));

    EXPECT_EQ(store.journal(), (QStringList { "write " + key, "remove " + key }));
    EXPECT_FALSE(preferences.contains(marker));
    EXPECT_FALSE(await(storage.hasAccessToken()));
}

TEST_F(SessionStorageTest, AnUnreadableStoreReadsAsSignedOut)
{
    store.setEntry(key, QString::fromUtf8(session));
    // The entry stays in place and just the reads fail; both read methods answer as if signed out
    // instead of throwing.
    store.setFailure(Operation::read, Kind::Unavailable);

    await(storage.initialize());
    EXPECT_FALSE(await(storage.hasAccessToken()));
    EXPECT_EQ(await(storage.accessToken()), std::nullopt);

    EXPECT_TRUE(logged("[SecureSession] hasAccessToken 조회 실패(세션 없음으로 처리): "));
    EXPECT_TRUE(logged("[SecureSession] accessToken 조회 실패(세션 없음으로 처리): "));
    for (const QString &line : logLines)
        EXPECT_FALSE(line.contains(QStringLiteral("tok-1"))) << "the session reached the log";
    // A store out of reach will not keep the next sign-in either: the user hears of it once.
    EXPECT_EQ(notices, QStringList { SecureLocalStorage::saveFailedMessage });
}

// A save the store never answered in time is given up on but still lands later; the sign-out asked for after it
// must land after it, or the signed-out session would come back at the next start.
TEST_F(SessionStorageTest, ASaveGivenUpOnAfterTenSecondsCannotBringASignedOutSessionBack)
{
    // The time limit runs on this hand-moved time, so the ten seconds pass without waiting.
    async::ManualTime time;
    securestore::TimeLimitedSecretStore limited(store);
    // A separate storage on the same store and preferences, so the journal, the marker and the log
    // can be checked as in the other tests. SetUp() gave the notice to the fixture's storage, so
    // this one needs its own.
    SecureLocalStorage timed(key, limited, preferences);
    timed.setSaveFailureNotice([this](const QString &message) { notices << message; });

    store.setStalled(true);
    Task<void> stalled = timed.persistSession(session);
    // Stalling is switched off only after the write has started, so that write hangs while the
    // later delete and read run normally.
    ASSERT_TRUE(spinUntil([&] { return !store.journal().isEmpty(); }));
    store.setStalled(false);
    Task<void> signOut = timed.removePersistedSession();
    Task<bool> has = timed.hasAccessToken();

    time.advance(10s - 1ms);
    // Lets queued work run first; otherwise an empty list could just mean that nothing had its
    // turn yet.
    drainEvents();
    EXPECT_TRUE(notices.isEmpty());
    time.advance(1ms);
    await(std::move(stalled));
    EXPECT_TRUE(logged("[SecureSession] persistSession 실패: "));
    EXPECT_EQ(notices, QStringList { SecureLocalStorage::saveFailedMessage });
    drainEvents();
    EXPECT_EQ(store.journal(), QStringList { "write " + key }) << "the removal started while the save still runs";

    // Giving up ends the caller's wait but not the write, so the queue moves on only when the
    // write itself is over. The delete then removes what it stored, and the read that follows
    // finds nothing.
    store.releaseStalled();
    await(std::move(signOut));
    EXPECT_FALSE(await(std::move(has)));
    EXPECT_EQ(store.entry(key), std::nullopt);
    EXPECT_EQ(store.journal(), (QStringList { "write " + key, "remove " + key, "read " + key }));
    EXPECT_FALSE(preferences.contains(marker));
}

// Operations asked for without waiting run in call order, one at a time, and a failing one holds up nothing.
TEST_F(SessionStorageTest, OperationsOnTheKeyRunStrictlyOneAfterTheOtherEvenWhenOneFails)
{
    store.setEntry(key, QString::fromUtf8(session));
    store.setFailure(Operation::remove, Kind::Unavailable);

    std::vector<Task<void>> writes;
    writes.push_back(storage.persistSession(session));
    writes.push_back(storage.removePersistedSession());
    Task<bool> has = storage.hasAccessToken();
    writes.push_back(storage.persistSession(newerSession));
    Task<std::optional<QByteArray>> token = storage.accessToken();

    for (Task<void> &w : writes)
        await(std::move(w));
    EXPECT_FALSE(await(std::move(has))) << "a read after a failed removal must not hand the session out";
    EXPECT_EQ(await(std::move(token)), newerSession);

    // The second failed remove comes from hasAccessToken(): it finds the marker and deletes again
    // instead of reading, so no read appears before the second write.
    EXPECT_EQ(store.journal(),
        (QStringList {
            "write " + key, "remove " + key + " failed", "remove " + key + " failed", "write " + key, "read " + key }));
    EXPECT_EQ(store.mostRunningAtOnce(), 1);
    EXPECT_FALSE(preferences.contains(marker)) << "the newest write owns the marker and clears it";
}

TEST_F(SessionStorageTest, AFailedSaveIsToldOnceAndNeverKeptInTheClear)
{
    store.setFailure(Operation::write, Kind::Unavailable);

    await(storage.persistSession(session));
    await(storage.persistSession(newerSession));

    EXPECT_EQ(notices, QStringList { SecureLocalStorage::saveFailedMessage });
    EXPECT_TRUE(logged("[SecureSession] persistSession 실패: "));
    EXPECT_EQ(store.entry(key), std::nullopt);
    // Looks through every key, not just the session's; "tok-" is common to the access tokens of
    // both sessions.
    for (const QString &k : preferences.keys()) {
        const auto text = preferences.getString(k);
        EXPECT_FALSE(text && text->contains(QStringLiteral("tok-"))) << "session kept in the preference store";
    }
    EXPECT_FALSE(await(storage.hasAccessToken()));

    store.setFailure(Operation::write, std::nullopt);
    await(storage.persistSession(newerSession));
    EXPECT_EQ(await(storage.accessToken()), newerSession);
    // The save that worked adds no notice to the one from the failures.
    EXPECT_EQ(notices.size(), 1);
}

} // namespace
} // namespace tavoni::test
