/*
 * Checks how a second start finds the running instance, hands its message over, or takes its
 * place. InstanceLock decides who is primary, InstanceServer receives on a socket in the private
 * folder, forwardToPrimary sends and waits for the answer, and claimOrHandOver joins these steps
 * for a whole start. The server runs on the test's thread while the second start blocks on
 * another, so the tests wait with spinUntil instead of joining that thread. The server listens
 * first and takes messages only after startServing, and many cases turn on what happens between
 * the two or after close.
 */
#include "host/instance_client.h"
#include "host/instance_message.h"
#include "host/instance_server.h"
#include "host/instance_start.h"
#include "host/single_instance.h"
#include "platform/log/log.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavoni::host {
namespace {

using test::spinUntil;

// The permission bits of the path itself: lstat does not follow a link, so a link cannot pass for
// its target.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// The second start's blocking work runs on its own thread, as it would in its own process.
template<typename Result> class OnItsOwnThread
{
public:
    // The thread is created here rather than in the initialiser list, so m_result already exists
    // when the work writes to it.
    explicit OnItsOwnThread(std::function<Result()> work)
    {
        m_thread.reset(QThread::create([this, work = std::move(work)] { m_result = work(); }));
        m_thread->start();
    }
    // Waits for the work before the members go, since the thread still writes to m_result. A test
    // that ends early therefore stays here until the work returns by itself.
    ~OnItsOwnThread() { m_thread->wait(); }

    bool finished() const { return m_thread->isFinished(); }
    // Empty until the thread has finished, so m_result is not read while the work may be writing
    // it.
    std::optional<Result> result() const { return finished() ? m_result : std::nullopt; }

private:
    std::unique_ptr<QThread> m_thread;
    std::optional<Result> m_result;
};

// Long enough that a slow machine does not turn a delivery into a time-out.
const std::chrono::milliseconds kAckTimeout { 30000 };

// Starts sending at once and returns without waiting. The path and message are captured by value
// because the thread outlives this call.
std::unique_ptr<OnItsOwnThread<ForwardResult>> forward(const QString &socketPath, InstanceMessage message)
{
    return std::make_unique<OnItsOwnThread<ForwardResult>>(
        [socketPath, message] { return forwardToPrimary(socketPath, message, kAckTimeout); });
}

// Tells when a second start has connected and waits for its answer; the sink is called on that start's thread.
class ConnectedWatch
{
public:
    ConnectedWatch()
    {
        // The wait shows outside the sending thread only through this log line, so a change to its
        // wording must be made here too.
        log::setSink([this](const QString &line) {
            if (line.contains(QStringLiteral("넘겨받기를 기다립니다")))
                ++m_connected;
        });
    }
    // Takes the sink away because it holds a pointer to this object. The tests declare the watch
    // before the forwarder, so the sending thread has ended by the time this runs.
    ~ConnectedWatch() { log::setSink({}); }
    int connected() const { return m_connected; }

private:
    std::atomic<int> m_connected = 0;
};

// A private folder with a server that does not listen yet; each test calls listen and startServing
// itself, as their timing is what is tested. The folder is declared before the server and so
// outlives it.
struct ServerFixture
{
    ServerFixture()
    {
        folder = dir.filePath(QStringLiteral("tavoni"));
        EXPECT_TRUE(ensurePrivateFolder(folder));
        socketPath = folder + QStringLiteral("/instance.sock");
        QObject::connect(&server, &InstanceServer::messageReceived,
            [this](const InstanceMessage &message) { received.append(message); });
    }
    QTemporaryDir dir;
    QString folder;
    QString socketPath;
    InstanceServer server;
    QList<InstanceMessage> received;
};

TEST(InstanceServer, TakesTheMessageOfASecondStartAndAcknowledgesIt)
{
    ServerFixture f;
    ASSERT_TRUE(f.server.listen(f.socketPath));
    EXPECT_EQ(modeOf(f.socketPath) & 077, 0u) << "only this user may connect";
    f.server.startServing();

    const InstanceMessage message { { "--x", "com.tavoni.app://login?code=1" }, QStringLiteral("token-1") };
    auto forwarder = forward(f.socketPath, message);
    // The server can answer only while this thread handles events, so a blocking wait here would
    // leave the sender without its acknowledgement.
    ASSERT_TRUE(spinUntil([&] { return forwarder->finished(); }));
    EXPECT_EQ(forwarder->result(), ForwardResult::Delivered);
    ASSERT_EQ(f.received.size(), 1);
    EXPECT_EQ(f.received[0], message);
}

TEST(InstanceServer, ASecondStartDuringStartUpWaitsUntilTheAppCanReceive)
{
    ServerFixture f;
    ASSERT_TRUE(f.server.listen(f.socketPath));
    ConnectedWatch watch;

    auto forwarder = forward(f.socketPath, { { "com.tavoni.app://early" }, {} });
    ASSERT_TRUE(spinUntil([&] { return watch.connected() == 1; }));
    // Gives the server a chance to handle the connection, so that the empty list below shows it
    // holds the message back and not merely that it had no turn.
    test::drainEvents();
    EXPECT_EQ(f.received.size(), 0);
    EXPECT_FALSE(forwarder->finished());

    f.server.startServing();
    ASSERT_TRUE(spinUntil([&] { return forwarder->finished(); }));
    EXPECT_EQ(forwarder->result(), ForwardResult::Delivered);
    EXPECT_EQ(f.received.size(), 1);
}

TEST(InstanceServer, ClosingDropsEveryMessageNotYetAcknowledgedSoItsSenderCanTryElsewhere)
{
    ServerFixture f;
    f.server.setReadTimeout(std::chrono::minutes(5)); // so only the closing can drop the connection
    ASSERT_TRUE(f.server.listen(f.socketPath));
    ConnectedWatch watch;
    // One waits in the queue of an app that is not up yet; one is being read when quitting begins.
    auto queued = forward(f.socketPath, { { "com.tavoni.app://queued" }, {} });
    ASSERT_TRUE(spinUntil([&] { return watch.connected() == 1; }));
    // The queued message is taken now; from here the count stays at 1, so the check after closing
    // can tell whether the half-sent one slipped in.
    f.server.startServing();
    ASSERT_TRUE(spinUntil([&] { return queued->finished(); }));
    ASSERT_EQ(f.received.size(), 1);

    QLocalSocket halfSent;
    halfSent.connectToServer(f.socketPath);
    ASSERT_TRUE(halfSent.waitForConnected(2000));
    const QByteArray bytes = *encodeInstanceMessage({ { "com.tavoni.app://half" }, {} });
    // Six bytes are the whole size word and half of the argument count, so the server knows how
    // much is to come and keeps reading.
    halfSent.write(bytes.first(6));
    ASSERT_TRUE(halfSent.waitForBytesWritten(2000));
    // Lets the server accept the connection and read those bytes before it is closed.
    test::drainEvents();

    f.server.close();
    ASSERT_TRUE(spinUntil([&] { return halfSent.state() == QLocalSocket::UnconnectedState; }));
    // An acknowledgement would have made the sender believe its link was taken.
    EXPECT_TRUE(halfSent.readAll().isEmpty());
    EXPECT_FALSE(QFile::exists(f.socketPath)) << "a later start finds nobody to hand over to";
    EXPECT_EQ(f.received.size(), 1);

    auto late = forward(f.socketPath, { { "com.tavoni.app://late" }, {} });
    ASSERT_TRUE(spinUntil([&] { return late->finished(); }));
    EXPECT_EQ(late->result(), ForwardResult::NoInstance);
}

TEST(InstanceServer, AQueuedMessageIsDroppedUnansweredWhenTheAppNeverComesUp)
{
    ServerFixture f;
    ASSERT_TRUE(f.server.listen(f.socketPath));
    ConnectedWatch watch;
    auto forwarder = forward(f.socketPath, { { "com.tavoni.app://early" }, {} });
    ASSERT_TRUE(spinUntil([&] { return watch.connected() == 1; }));

    // Closes without having served. The sender had already connected, so it learns Dropped and not
    // NoInstance, which means that nobody was listening.
    f.server.close();
    ASSERT_TRUE(spinUntil([&] { return forwarder->finished(); }));
    EXPECT_EQ(forwarder->result(), ForwardResult::Dropped);
    EXPECT_EQ(f.received.size(), 0);
}

TEST(InstanceServer, DropsMalformedMessagesAndKeepsServing)
{
    // Just a size word, one above the limit, with no payload behind it.
    QByteArray oversized(4, '\0');
    qToLittleEndian(quint32(kInstanceMessageMaxPayload + 1), oversized.data());
    const QByteArray garbage[] = {
        oversized,
        QByteArray::fromHex("0600000001000000fffe"), // an argument without its size
        QByteArray::fromHex("06000000"), // a frame that never completes: dropped after the read time-out
    };

    ServerFixture f;
    // Short, so that the frame that does not complete is dropped soon.
    f.server.setReadTimeout(std::chrono::milliseconds(100));
    ASSERT_TRUE(f.server.listen(f.socketPath));
    f.server.startServing();

    for (const QByteArray &bytes : garbage) {
        QLocalSocket socket;
        socket.connectToServer(f.socketPath);
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        // The test leaves its end open, so the state changes only when the server drops the
        // connection.
        ASSERT_TRUE(spinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_TRUE(socket.readAll().isEmpty()) << "no acknowledgement for " << bytes.toHex().toStdString();
    }
    EXPECT_EQ(f.received.size(), 0);

    // A proper message still gets through after three bad connections.
    auto forwarder = forward(f.socketPath, { { "com.tavoni.app://after" }, {} });
    ASSERT_TRUE(spinUntil([&] { return forwarder->finished(); }));
    EXPECT_EQ(forwarder->result(), ForwardResult::Delivered);
}

TEST(InstanceServer, ReplacesASocketFileLeftBehind)
{
    ServerFixture f;
    // An ordinary file stands where the socket belongs; binding a local socket to an existing path
    // fails, so listen has to clear it first.
    QFile leftover(f.socketPath);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    EXPECT_TRUE(f.server.listen(f.socketPath));
}

TEST(ForwardToPrimary, FindsNobodyWhereNobodyListensAndRefusesAnOversizedMessage)
{
    QTemporaryDir dir;
    const QString none = dir.filePath(QStringLiteral("none.sock"));
    EXPECT_EQ(forwardToPrimary(none, { { "x" }, {} }, kAckTimeout), ForwardResult::NoInstance);
    // Nobody listens here either, yet the answer is TooLarge: the size counts before the missing
    // instance, since trying again would not help.
    EXPECT_EQ(forwardToPrimary(none, { { QString(70000, QChar('x')) }, {} }, kAckTimeout), ForwardResult::TooLarge);
}

// The start of a second `mirelo`, beside a running instance played by `holder` and `server`.
struct StartFixture : ServerFixture
{
    // Holds the lock from the start, so that a second start finds it taken. The base has made the
    // folder by then.
    StartFixture() { EXPECT_EQ(holder.acquire(), InstanceLock::Outcome::Primary); }

    // Makes a second lock on the same folder, on the thread of the start. The lock goes when the
    // work returns, so only the role is left to check, and the fixture must outlive the returned
    // object.
    std::unique_ptr<OnItsOwnThread<StartRole>> start(InstanceMessage message, HandOverTiming timing)
    {
        return std::make_unique<OnItsOwnThread<StartRole>>([this, message, timing] {
            InstanceLock lock(folder);
            return claimOrHandOver(lock, message, timing);
        });
    }

    InstanceLock holder { folder };
};

// For starts that should succeed: the limits are far above what a hand-over takes, so only a real
// hang reaches them.
const HandOverTiming kPatient { std::chrono::seconds(60), std::chrono::milliseconds(10), kAckTimeout };
// For starts that should give up: limits of 200 ms keep the wait short.
const HandOverTiming kImpatient { std::chrono::milliseconds(200), std::chrono::milliseconds(10),
    std::chrono::milliseconds(200) };

TEST(ClaimOrHandOver, TakesAFreeLockAndHandsOverToARunningInstance)
{
    QTemporaryDir dir;
    // Nobody holds this lock, so the start becomes primary without any server to talk to.
    InstanceLock free(dir.path());
    EXPECT_EQ(claimOrHandOver(free, { { "x" }, {} }, kImpatient), StartRole::Primary);

    StartFixture f;
    ASSERT_TRUE(f.server.listen(f.socketPath));
    f.server.startServing();
    const InstanceMessage message { { "com.tavoni.app://x" }, QStringLiteral("tk") };
    auto second = f.start(message, kPatient);
    ASSERT_TRUE(spinUntil([&] { return second->finished(); }));
    EXPECT_EQ(second->result(), StartRole::HandedOver);
    EXPECT_EQ(f.received, QList<InstanceMessage> { message });
}

TEST(ClaimOrHandOver, AStartWhileTheRunningInstanceQuitsWaitsForTheLockAndTakesIt)
{
    StartFixture f;
    ASSERT_TRUE(f.server.listen(f.socketPath));
    ConnectedWatch watch;
    // Connects while the app is not serving yet, so closing the server will drop it unanswered.
    auto second = f.start({ { "com.tavoni.app://during-quit" }, {} }, kPatient);
    ASSERT_TRUE(spinUntil([&] { return watch.connected() == 1; }));

    // Quitting begins: hand-overs stop, the lock is still held while the instance winds down.
    f.server.close();
    // Some 100 ms in 20 turns of 5 ms, time for a start that wrongly gives up or takes over to
    // show itself, with events still handled.
    for (int turn = 0; turn < 20; ++turn) {
        test::drainEvents();
        QThread::msleep(5);
    }
    EXPECT_FALSE(second->finished()) << "it neither gives up nor runs beside the quitting instance";

    // Only the release lets the second start go on; it becomes primary and keeps its link for
    // itself, so the old instance received nothing.
    f.holder.release();
    ASSERT_TRUE(spinUntil([&] { return second->finished(); }));
    EXPECT_EQ(second->result(), StartRole::Primary);
    EXPECT_TRUE(f.received.isEmpty());
}

TEST(ClaimOrHandOver, GivesUpOnALockHolderThatNeverAnswersWithItsOwnReason)
{
    // Holds the lock but has no socket, so there is nothing to connect to.
    StartFixture neverListens;
    auto nobody = neverListens.start({ { "x" }, {} }, kImpatient);
    ASSERT_TRUE(spinUntil([&] { return nobody->finished(); }));
    EXPECT_EQ(nobody->result(), StartRole::NobodyAnswers);

    // Listens without serving: the start connects, but its acknowledgement does not come within
    // 200 ms.
    StartFixture neverServes;
    ASSERT_TRUE(neverServes.server.listen(neverServes.socketPath));
    auto silent = neverServes.start({ { "x" }, {} }, kImpatient);
    ASSERT_TRUE(spinUntil([&] { return silent->finished(); }));
    EXPECT_EQ(silent->result(), StartRole::NotAcknowledged);

    // Serves normally, so the message's size is the only obstacle.
    StartFixture serving;
    ASSERT_TRUE(serving.server.listen(serving.socketPath));
    serving.server.startServing();
    auto oversized = serving.start({ { QString(70000, QChar('x')) }, {} }, kImpatient);
    ASSERT_TRUE(spinUntil([&] { return oversized->finished(); }));
    EXPECT_EQ(oversized->result(), StartRole::TooLarge);
}

TEST(InstanceLock, TheFirstHolderIsPrimaryAndALiveHolderMakesOthersSecondary)
{
    QTemporaryDir dir;
    InstanceLock first(dir.path());
    InstanceLock second(dir.path());
    EXPECT_EQ(first.acquire(), InstanceLock::Outcome::Primary);
    EXPECT_EQ(second.acquire(), InstanceLock::Outcome::Secondary);
    first.release();
    // The refused attempt above leaves the object usable, so the same lock can be tried again
    // after the release.
    EXPECT_EQ(second.acquire(), InstanceLock::Outcome::Primary);
}

TEST(InstanceLock, ALockFileOfADeadProcessDoesNotBlock)
{
    // A child that exits at once supplies a process id that was real and is now dead. It leaves by
    // _exit so that it runs none of the test program's exit handlers, and it is reaped below, as
    // an unreaped child would still count as existing.
    const pid_t deadPid = ::fork();
    if (deadPid == 0)
        ::_exit(0);
    ASSERT_GT(deadPid, 0);
    ::waitpid(deadPid, nullptr, 0);

    QTemporaryDir dir;
    QFile stale(dir.filePath(QStringLiteral("instance.lock")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The lock file names its holder: the process id, the program name and an empty third line.
    stale.write(QByteArray::number(deadPid) + "\nmirelo\n\n");
    stale.close();

    InstanceLock lock(dir.path());
    EXPECT_EQ(lock.acquire(), InstanceLock::Outcome::Primary);
}

TEST(InstanceLock, FailsWhereNoLockFileCanBeMade)
{
    QTemporaryDir dir;
    // A plain file stands where the folder should be, so no lock file can be created inside it.
    QFile blocker(dir.filePath(QStringLiteral("tavoni")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    InstanceLock lock(blocker.fileName());
    EXPECT_EQ(lock.acquire(), InstanceLock::Outcome::Failed);
}

TEST(PrivateFolder, IsMadeOrTightenedForThisUserAndNeverFollowsALink)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made"));
    ASSERT_TRUE(ensurePrivateFolder(made));
    EXPECT_EQ(modeOf(made), 0700u);

    const QString loose = dir.filePath(QStringLiteral("loose"));
    // The mode given to mkdir is cut by the umask; the chmod after it makes sure the folder really
    // starts at 0755.
    ASSERT_EQ(::mkdir(QFile::encodeName(loose).constData(), 0755), 0);
    ::chmod(QFile::encodeName(loose).constData(), 0755);
    ASSERT_TRUE(ensurePrivateFolder(loose));
    EXPECT_EQ(modeOf(loose), 0700u);

    const QString link = dir.filePath(QStringLiteral("link"));
    // The target is the folder accepted above, so the refusal can only come from the link.
    ASSERT_TRUE(QFile::link(made, link));
    EXPECT_FALSE(ensurePrivateFolder(link));

    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(ensurePrivateFolder(file.fileName()));
}

} // namespace
} // namespace tavoni::host
