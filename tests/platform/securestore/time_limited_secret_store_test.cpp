// The time limit of the credential store's operations, over a store whose every operation waits until the test
// ends it, on hand-moved time.

#include "platform/async/future.h"
#include "platform/securestore/time_limited_secret_store.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QStringList>

#include <chrono>
#include <functional>

namespace tavoni::securestore {
namespace {

using namespace std::chrono_literals;
using test::drainEvents;

/// A store whose operations are journaled when they start and take effect only when the test ends them.
class HandStore final : public SecretStore
{
public:
    // The entry is looked up only after the test ends the read, so the answer reflects the writes
    // and removals that took effect before that moment, not those before the call.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        QCoro::Task<void> answered = begin(QStringLiteral("read ") + key, {});
        co_await std::move(answered);
        co_return entry(key);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        // Held in a named task: GCC 12 destroys the temporaries of a co_await expression twice.
        QCoro::Task<void> answered
            = begin(QStringLiteral("write %1=%2").arg(key, value), [this, key, value] { m_entries[key] = value; });
        co_await std::move(answered);
    }
    // The removal itself happens in finish(), not here, so an operation left open has changed
    // nothing.
    QCoro::Task<void> remove(QString key) override
    {
        QCoro::Task<void> answered = begin(QStringLiteral("remove ") + key, [this, key] { m_entries.remove(key); });
        co_await std::move(answered);
    }

    /// Every operation in the order it started.
    QStringList started() const
    {
        QStringList out;
        for (const Call &call : m_calls)
            out << call.what;
        return out;
    }
    /// Ends the operation that started `index`-th: it takes effect and answers.
    void finish(int index)
    {
        // Copied: answering may start the next operation, which grows the list.
        const Call call = m_calls[index];
        // The effect comes before the answer, so whoever resumes on the answer already finds the
        // new entry.
        if (call.effect)
            call.effect();
        async::Promise<void> answered = call.answered;
        answered.setValue();
    }
    /// Ends every operation not yet ended without an effect, so none outlives the test.
    void failOpen()
    {
        // The size is read again on each pass, because ending one operation may start another that
        // was waiting behind it. That one is appended and ended by the same loop.
        for (qsizetype i = 0; i < m_calls.size(); ++i) {
            async::Promise<void> answered = m_calls[i].answered;
            answered.setException(std::make_exception_ptr(SecretStoreError(SecretStoreError::Kind::Failed, "end")));
        }
    }
    std::optional<QString> entry(const QString &key) const
    {
        const auto found = m_entries.constFind(key);
        return found == m_entries.cend() ? std::nullopt : std::optional(*found);
    }

private:
    // One started operation. The effect is empty for a read, and the promise is what begin() waits
    // on until the test answers it.
    struct Call
    {
        QString what;
        std::function<void()> effect;
        async::Promise<void> answered;
    };
    // A task runs as soon as it is called, up to its first wait, so the operation is in the
    // journal before the caller gets the task back.
    QCoro::Task<void> begin(QString what, std::function<void()> effect)
    {
        m_calls.append({ std::move(what), std::move(effect), {} });
        // Taken out of the list before waiting: a later operation may grow the list and move its
        // entries while this one is suspended.
        const async::Future<void> answered = m_calls.last().answered.future();
        co_await answered;
    }

    QList<Call> m_calls;
    QHash<QString, QString> m_entries;
};

// Puts the time limit over the hand-driven store. A test starts an operation, moves the time, lets
// the event loop run, and then looks at both the caller's future and what the store was asked to
// do.
class TimeLimitedSecretStoreTest : public ::testing::Test
{
protected:
    ~TimeLimitedSecretStoreTest() override
    {
        // Runs before the members are destroyed, so operations still open finish while the store
        // and its wrapper exist.
        store.failOpen();
        drainEvents();
    }

    // Drains the event loop after starting, so that on return the operation has either reached the
    // store or is waiting behind an earlier one.
    template<typename T> static async::Future<T> started(QCoro::Task<T> task)
    {
        const async::Future<T> running = async::toFuture(std::move(task));
        drainEvents();
        return running;
    }
    static bool heardUnavailable(const async::Future<void> &operation) { return unavailable(operation.exception()); }
    static bool heardUnavailable(const async::Future<std::optional<QString>> &operation)
    {
        return unavailable(operation.exception());
    }
    // An exception can be examined only by throwing it again. No failure, a store error of another
    // kind and a foreign exception all give false.
    static bool unavailable(const std::exception_ptr &failure)
    {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const SecretStoreError &e) {
            return e.isUnavailable();
        } catch (...) {
        }
        return false;
    }
    /// A write of `value` under "session" whose caller has given up on it: it is still running in the store.
    void givenAWriteGivenUpOn(const QString &value)
    {
        const async::Future<void> write = started(limited.write(QStringLiteral("session"), value));
        // The limit is 10 s, so the caller is answered now, while the store's own write stays open
        // until the test calls finish().
        time.advance(10s);
        drainEvents();
        ASSERT_TRUE(heardUnavailable(write));
    }

    async::ManualTime time;
    // Declared before the wrapper built over it, so it is destroyed after it.
    HandStore store;
    TimeLimitedSecretStore limited { store };
    const QString session = QStringLiteral("session");
};

TEST_F(TimeLimitedSecretStoreTest, TheCallerHearsUnavailableAtTheLimitWhileTheOperationRunsOn)
{
    const async::Future<void> write = started(limited.write(session, QStringLiteral("tok-1")));

    // At 9.999 s the caller must still be waiting, and the next millisecond completes the 10 s.
    time.advance(10s - 1ms);
    drainEvents();
    EXPECT_FALSE(write.isFinished());
    time.advance(1ms);
    drainEvents();
    EXPECT_TRUE(heardUnavailable(write));

    // Giving up ends the caller's wait, not the write: its effect is applied when the store gets
    // round to it.
    store.finish(0);
    drainEvents();
    EXPECT_EQ(store.entry(session), QStringLiteral("tok-1")) << "the late write still lands";
}

// A late write must not undo what the caller asked for after it: a sign-out, or a newer token.
TEST_F(TimeLimitedSecretStoreTest, AChangeAfterAWriteGivenUpOnStartsOnlyOnceThatWriteHasEnded)
{
    // The operation asked for second, its expected journal line, and what the entry must hold once
    // both have ended.
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<void>(TimeLimitedSecretStore &)> next;
        QString nextStarted;
        std::optional<QString> left;
    };
    const Case cases[] = {
        { "a removal", [](TimeLimitedSecretStore &s) { return s.remove(QStringLiteral("session")); },
            QStringLiteral("remove session"), std::nullopt },
        { "a newer write", [](TimeLimitedSecretStore &s) { return s.write(QStringLiteral("session"), "tok-2"); },
            QStringLiteral("write session=tok-2"), QStringLiteral("tok-2") },
    };
    // The store's journal runs on through the cases, and each case adds two operations: the first
    // uses calls 0 and 1, the second 2 and 3.
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        givenAWriteGivenUpOn(QStringLiteral("tok-1"));

        const async::Future<void> next = started(c.next(limited));
        EXPECT_EQ(store.started().size(), index + 1) << "started while the older write still runs";

        // Ending the old write stores "tok-1" first, and only then may the next operation start.
        // In the other order a removal would be followed by the late write, and the entry would
        // come back.
        store.finish(index);
        // The waiting operation starts on some later turn of the event loop, so the test spins
        // until the journal shows it.
        ASSERT_TRUE(test::spinUntil([&] { return store.started().size() == index + 2; }));
        EXPECT_EQ(store.started().last(), c.nextStarted);
        store.finish(index + 1);
        ASSERT_TRUE(test::spinUntil([&] { return next.isFinished(); }));
        EXPECT_FALSE(next.hasFailed());
        EXPECT_EQ(store.entry(session), c.left);
        index += 2;
    }
}

TEST_F(TimeLimitedSecretStoreTest, AReadAfterAWriteGivenUpOnWaitsForItAndSeesItsValue)
{
    givenAWriteGivenUpOn(QStringLiteral("tok-1"));

    const async::Future<std::optional<QString>> read = started(limited.read(session));
    // Only the write is listed: the read is held back, because answering it now would miss the
    // value about to land.
    EXPECT_EQ(store.started(), QStringList { "write session=tok-1" });
    store.finish(0);
    ASSERT_TRUE(test::spinUntil([&] { return store.started().size() == 2; }));
    // The read is the second call, so it has index 1.
    store.finish(1);
    ASSERT_TRUE(test::spinUntil([&] { return read.isFinished(); }));
    EXPECT_EQ(read.result(), QStringLiteral("tok-1"));
}

TEST_F(TimeLimitedSecretStoreTest, AnOperationWaitingBehindAWriteThatNeverEndsIsGivenUpOnAtItsOwnLimit)
{
    givenAWriteGivenUpOn(QStringLiteral("tok-1"));
    // These 4 s separate the two limits: the write was given up on at 10 s and the read is asked
    // for at 14 s, so it must last until 24 s. A limit counted from any earlier moment would end
    // it too soon.
    time.advance(4s);

    const async::Future<std::optional<QString>> read = started(limited.read(session));
    time.advance(10s - 1ms);
    drainEvents();
    EXPECT_FALSE(read.isFinished());
    time.advance(1ms);
    drainEvents();
    EXPECT_TRUE(heardUnavailable(read));
    // The read waited its whole time behind the write and did not reach the store.
    EXPECT_EQ(store.started(), QStringList { "write session=tok-1" });
}

TEST_F(TimeLimitedSecretStoreTest, AnotherKeyAndAnythingAfterAReadAreNotHeldUp)
{
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<void>(TimeLimitedSecretStore &)> running;
        std::function<QCoro::Task<void>(TimeLimitedSecretStore &)> next;
    };
    // Wraps the read so that its result is dropped and it fits the same type as the others. The
    // inner lambda is a coroutine using its captured key, so it must outlive its task; the list of
    // cases keeps it.
    const auto readOf
        = [](QString key) { return [key](TimeLimitedSecretStore &s) -> QCoro::Task<void> { co_await s.read(key); }; };
    const auto writeOf
        = [](QString key) { return [key](TimeLimitedSecretStore &s) { return s.write(key, QStringLiteral("v")); }; };
    const auto removeOf = [](QString key) { return [key](TimeLimitedSecretStore &s) { return s.remove(key); }; };
    const Case cases[] = {
        { "a write, then a write of another key", writeOf("session"), writeOf("verifier") },
        { "a removal, then a read of another key", removeOf("session"), readOf("verifier") },
        { "a read, then a write of its key", readOf("session"), writeOf("session") },
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const async::Future<void> running = started(c.running(limited));
        // Passes the limit of the first operation, which the store still has open, as in the tests
        // where the next one has to wait.
        time.advance(10s);
        const async::Future<void> next = started(c.next(limited));
        // Both are in the store at once. With the same key, a write after a read passes, whereas a
        // read after a write is held back.
        ASSERT_EQ(store.started().size(), index + 2) << "held up by an operation still running";

        // The second is ended first, which shows that it does not need the first to end before its
        // caller is answered.
        store.finish(index + 1);
        ASSERT_TRUE(test::spinUntil([&] { return next.isFinished(); }));
        EXPECT_FALSE(next.hasFailed());
        store.finish(index);
        drainEvents();
        index += 2;
    }
}

} // namespace
} // namespace tavoni::securestore
