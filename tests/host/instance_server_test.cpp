#include "host/instance_client.h"
#include "host/instance_message.h"
#include "host/instance_server.h"
#include "host/single_instance.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavoni::host {
namespace {

using test::spinUntil;

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// The second start's blocking hand-over runs on its own thread, as it would in its own process.
class Forwarder
{
public:
    Forwarder(QString socketPath, QStringList arguments, ForwardTiming timing = {})
    {
        m_thread.reset(QThread::create(
            [this, socketPath, arguments, timing] { m_result = forwardToPrimary(socketPath, arguments, timing); }));
        m_thread->start();
    }
    ~Forwarder() { m_thread->wait(); }

    std::optional<ForwardResult> result()
    {
        if (!m_thread->isFinished())
            return std::nullopt;
        return m_result;
    }
    bool finished() const { return m_thread->isFinished(); }

private:
    std::unique_ptr<QThread> m_thread;
    ForwardResult m_result = ForwardResult::NoInstance;
};

struct ServerFixture
{
    ServerFixture()
    {
        folder = dir.filePath(QStringLiteral("tavoni"));
        EXPECT_TRUE(ensurePrivateFolder(folder));
        socketPath = folder + QStringLiteral("/instance.sock");
        QObject::connect(&server, &InstanceServer::messageReceived,
            [this](const QStringList &arguments) { received.append(arguments); });
    }
    QTemporaryDir dir;
    QString folder;
    QString socketPath;
    InstanceServer server;
    QList<QStringList> received;
};

TEST(InstanceServer, TakesTheArgumentsOfASecondStartAndAcknowledgesThem)
{
    ServerFixture f;
    ASSERT_TRUE(f.server.listen(f.socketPath));
    EXPECT_EQ(modeOf(f.socketPath) & 077, 0u) << "only this user may connect";
    const auto &received = f.received;
    f.server.startServing();

    const QStringList arguments { "--x", "com.tavoni.app://login?code=1" };
    Forwarder forwarder(f.socketPath, arguments);
    ASSERT_TRUE(spinUntil([&] { return forwarder.finished(); }));
    EXPECT_EQ(forwarder.result(), ForwardResult::Delivered);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], arguments);
}

TEST(InstanceServer, ASecondStartDuringStartUpWaitsUntilTheAppCanReceive)
{
    ServerFixture f;
    ASSERT_TRUE(f.server.listen(f.socketPath));
    const auto &received = f.received;

    Forwarder forwarder(f.socketPath, { "com.tavoni.app://early" });
    test::drainEvents();
    QThread::msleep(100);
    test::drainEvents();
    EXPECT_EQ(received.size(), 0);
    EXPECT_FALSE(forwarder.finished());

    f.server.startServing();
    ASSERT_TRUE(spinUntil([&] { return forwarder.finished(); }));
    EXPECT_EQ(forwarder.result(), ForwardResult::Delivered);
    EXPECT_EQ(received.size(), 1);
}

TEST(InstanceServer, DropsMalformedMessagesAndKeepsServing)
{
    QByteArray oversized(4, '\0');
    qToLittleEndian(quint32(kInstanceMessageMaxPayload + 1), oversized.data());
    const QByteArray garbage[] = {
        oversized,
        QByteArray::fromHex("0600000001000000fffe"), // an argument without its size
        QByteArray::fromHex("06000000"), // a frame that never completes: dropped after the read time-out
    };

    ServerFixture f;
    f.server.setReadTimeout(std::chrono::milliseconds(100));
    ASSERT_TRUE(f.server.listen(f.socketPath));
    const auto &received = f.received;
    f.server.startServing();

    for (const QByteArray &bytes : garbage) {
        QLocalSocket socket;
        socket.connectToServer(f.socketPath);
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        ASSERT_TRUE(spinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_TRUE(socket.readAll().isEmpty()) << "no acknowledgement for " << bytes.toHex().toStdString();
    }
    EXPECT_EQ(received.size(), 0);

    Forwarder forwarder(f.socketPath, { "com.tavoni.app://after" });
    ASSERT_TRUE(spinUntil([&] { return forwarder.finished(); }));
    EXPECT_EQ(forwarder.result(), ForwardResult::Delivered);
}

TEST(InstanceServer, ReplacesASocketFileLeftBehind)
{
    ServerFixture f;
    QFile leftover(f.socketPath);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    EXPECT_TRUE(f.server.listen(f.socketPath));
}

TEST(ForwardToPrimary, GivesUpWhenNobodyListens)
{
    QTemporaryDir dir;
    const ForwardTiming quick { 3, std::chrono::milliseconds(10), std::chrono::milliseconds(100) };
    EXPECT_EQ(forwardToPrimary(dir.filePath(QStringLiteral("none.sock")), { "x" }, quick), ForwardResult::NoInstance);
    EXPECT_EQ(forwardToPrimary(dir.filePath(QStringLiteral("none.sock")), { QString(70000, QChar('x')) }, quick),
        ForwardResult::TooLarge);
}

TEST(InstanceLock, TheFirstHolderIsPrimaryAndALiveHolderMakesOthersSecondary)
{
    QTemporaryDir dir;
    InstanceLock first(dir.path());
    InstanceLock second(dir.path());
    EXPECT_EQ(first.acquire(), InstanceLock::Outcome::Primary);
    EXPECT_EQ(second.acquire(), InstanceLock::Outcome::Secondary);
    first.release();
    EXPECT_EQ(second.acquire(), InstanceLock::Outcome::Primary);
}

TEST(InstanceLock, ALockFileOfADeadProcessDoesNotBlock)
{
    const pid_t deadPid = ::fork();
    if (deadPid == 0)
        ::_exit(0);
    ASSERT_GT(deadPid, 0);
    ::waitpid(deadPid, nullptr, 0);

    QTemporaryDir dir;
    QFile stale(dir.filePath(QStringLiteral("instance.lock")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(deadPid) + "\nmirelo\n\n");
    stale.close();

    InstanceLock lock(dir.path());
    EXPECT_EQ(lock.acquire(), InstanceLock::Outcome::Primary);
}

TEST(InstanceLock, FailsWhereNoLockFileCanBeMade)
{
    QTemporaryDir dir;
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
    ASSERT_EQ(::mkdir(QFile::encodeName(loose).constData(), 0755), 0);
    ::chmod(QFile::encodeName(loose).constData(), 0755);
    ASSERT_TRUE(ensurePrivateFolder(loose));
    EXPECT_EQ(modeOf(loose), 0700u);

    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(made, link));
    EXPECT_FALSE(ensurePrivateFolder(link));

    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(ensurePrivateFolder(file.fileName()));
}

} // namespace
} // namespace tavoni::host
