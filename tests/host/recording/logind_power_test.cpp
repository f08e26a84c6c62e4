// The power requests against a fake logind on a private bus that stands in for the system bus.

#include "host/logind_power.h"
#include "platform/log/log.h"
#include "tests/host/recording/recorder_fixture.h"
#include "tests/host/recording/scripted_input.h"
#include "tests/support/private_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using namespace tavoni;
using namespace tavoni::host;
using namespace tavoni::testing;

const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginInterface = QStringLiteral("org.freedesktop.login1.Manager");

/// Hands out each lock as the write end of a pipe and sees it let go when the read end hangs up.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override
    {
        for (const Lock &lock : m_locks)
            ::close(lock.readEnd);
    }

    /// "what:mode" of every lock held now, in the order taken.
    QStringList held() const
    {
        QStringList result;
        for (const Lock &lock : m_locks) {
            // A timeout of zero only looks and never waits. The hang-up is reported once no write
            // end is open any more, which is how a released lock shows.
            pollfd fd { lock.readEnd, POLLIN, 0 };
            ::poll(&fd, 1, 0);
            if (!(fd.revents & POLLHUP))
                result.append(lock.what + QLatin1Char(':') + lock.mode);
        }
        return result;
    }
    // Released locks stay in this list, so its size counts the requests made so far, not the locks
    // held.
    QStringList reasons() const
    {
        QStringList result;
        for (const Lock &lock : m_locks)
            result.append(lock.who + QLatin1Char('/') + lock.why);
        return result;
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        int ends[2];
        // Close-on-exec keeps a child process from inheriting a write end, which would make a
        // released lock look held.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        m_locks.push_back({ what, who, why, mode, ends[0] });
        // The Qt object holds a duplicate of the descriptor. This process must close its own copy,
        // or the pipe would never hang up when the caller lets go.
        QDBusUnixFileDescriptor handed(ends[1]);
        ::close(ends[1]);
        return handed;
    }

private:
    struct Lock
    {
        QString what, who, why, mode;
        // Owned by the fake and closed in its destructor, even after the lock was released.
        int readEnd;
    };
    std::vector<Lock> m_locks;
};

/// One bus for the whole run: the code reaches it as the system bus, which Qt connects to once per process.
test::PrivateBus *bus = nullptr;
QString busAddress;

// Puts the fake on the private bus anew for each test, while the bus itself lives for the whole
// suite. Tests call makePower themselves, once the fake can answer.
class LogindPowerTest : public RecorderFixture
{
protected:
    static void SetUpTestSuite()
    {
        bus = new test::PrivateBus;
        bus->start();
        busAddress = bus->address();
        // Must be set before the first call of QDBusConnection::systemBus(), because that
        // connection is made once and then kept.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress.toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override
    {
        RecorderFixture::SetUp();
        // Qt hands back an existing connection when a name is used again, so each test gets a name
        // of its own.
        static int serial = 0;
        m_fakeConnection = QDBusConnection::connectToBus(busAddress, QStringLiteral("fake-logind-%1").arg(++serial));
        ASSERT_TRUE(m_fakeConnection.isConnected());
        ASSERT_TRUE(m_fakeConnection.registerObject(loginPath, &fake, QDBusConnection::ExportAllSlots));
        // The name is claimed last, so whoever sees the service appear also finds its object.
        ASSERT_TRUE(m_fakeConnection.registerService(QStringLiteral("org.freedesktop.login1")));
    }
    void TearDown() override
    {
        // The recorder is given power as a plain pointer, so the recorder's fixture is torn down
        // before power is destroyed.
        RecorderFixture::TearDown();
        power.reset();
        m_fakeConnection.unregisterService(QStringLiteral("org.freedesktop.login1"));
        m_fakeConnection.unregisterObject(loginPath);
        QDBusConnection::disconnectFromBus(m_fakeConnection.name());
    }

    void makePower()
    {
        power = std::make_unique<LogindPower>(QDBusConnection::systemBus());
        ASSERT_TRUE(power->isConnected());
    }
    void emitSignal(const char *name)
    {
        QDBusMessage signal = QDBusMessage::createSignal(loginPath, loginInterface, QString::fromLatin1(name));
        // In logind's signals true means that the sleep or shutdown is about to begin; false would
        // announce that it is over.
        signal << true;
        m_fakeConnection.send(signal);
    }
    // The locks are asked for by calls in flight at once, so the order they reach the fake in says nothing.
    bool heldBecomes(QStringList locks)
    {
        locks.sort();
        const auto held = [this] {
            QStringList sorted = fake.held();
            sorted.sort();
            return sorted;
        };
        // Event processing goes on while waiting, because the requests and the fake's answers
        // travel over the bus. The comparison after it prints the locks really held if the wait
        // ran out.
        const bool reached = test::spinUntil([&] { return held() == locks; });
        EXPECT_EQ(held(), locks);
        return reached;
    }

    FakeLogind fake;
    std::unique_ptr<LogindPower> power;
    // Starts as an unconnected placeholder, since the bus address is known only once the suite is
    // set up.
    QDBusConnection m_fakeConnection { QString() };
};

TEST_F(LogindPowerTest, HoldsEachLockExactlyWhileItIsWanted)
{
    makePower();
    ASSERT_TRUE(heldBecomes({ "shutdown:delay" })) << "for the whole run";
    EXPECT_EQ(fake.reasons(), QStringList { "Tavoni/강의 녹음 중" });

    // Called from another thread and joined at once: keepAwake must work away from the thread that
    // owns power, and the call is over before the locks are checked.
    std::thread([&] { power->keepAwake(true); }).join();
    heldBecomes({ "shutdown:delay", "idle:block" });
    power->setSessionActive(true);
    heldBecomes({ "shutdown:delay", "idle:block", "sleep:delay" });
    std::thread([&] { power->keepAwake(false); }).join();
    heldBecomes({ "shutdown:delay", "sleep:delay" });
    power->setSessionActive(false);
    heldBecomes({ "shutdown:delay" });

    // Let go before it arrived: it is dropped on arrival.
    power->setSessionActive(true);
    // No events are processed between the two calls, so the lock cannot have been received when it
    // is already unwanted.
    power->setSessionActive(false);
    // The fourth request is the second one for sleep, after shutdown, idle and the first sleep.
    // Without this wait the check below could pass before that lock was even handed out.
    test::spinUntil([&] { return fake.reasons().size() == 4; });
    heldBecomes({ "shutdown:delay" });
}

TEST_F(LogindPowerTest, SleepEndsTheRecordingBeforeTheDelayIsLetGo)
{
    makePower();
    auto server = std::make_shared<ScriptedServer>();
    ScriptedBackend backend(server);
    // Atomic because the recorder may report encoded samples from a thread other than the one that
    // waits here.
    std::atomic<std::int64_t> encoded { 0 };
    makeRecorder(backend, { .power = power.get(), .samplesEncoded = [&](std::int64_t n) { encoded += n; } });
    power->serve(*recorder);
    int ended = 0;
    QObject::connect(power.get(), &LogindPower::sessionEnding, [&] { ++ended; });

    const QString id = asset(1);
    ASSERT_EQ(ok(QStringLiteral("start"), startArguments(id, microphone())).stringAt(u"state"), u"recording");
    // 441 samples are 10 ms at 44,100 Hz, enough to show that sound is really being encoded before
    // sleep is announced.
    ASSERT_TRUE(test::spinUntil([&] { return encoded.load() >= 441; }));
    heldBecomes({ "shutdown:delay", "idle:block", "sleep:delay" });

    emitSignal("PrepareForSleep");
    // The recording must end by itself: the test sends no stop, only the signal, and waits for the
    // recorder to push the result.
    const EncodableValue slept = awaitPushed(QStringLiteral("recovered"));
    EXPECT_EQ(slept.stringAt(u"sessionId"), id);
    EXPECT_EQ(slept.stringAt(u"error"), u"컴퓨터가 잠들어 녹음이 중단되었습니다.");
    // Both locks tied to the recording are gone, so sleep may proceed, while the one for shutdown
    // lasts as long as power does.
    heldBecomes({ "shutdown:delay" });
    EXPECT_FALSE(recorder->isActive());

    emitSignal("PrepareForShutdown");
    EXPECT_TRUE(test::spinUntil([&] { return ended == 1; }));
}

TEST(LogindPowerWithoutBus, RunsWithoutAndSaysSoOnce)
{
    QStringList lines;
    tavoni::log::setSink([&](const QString &line) { lines.append(line); });
    {
        // No connection was ever opened under this name, so Qt returns one that is not connected.
        LogindPower power(QDBusConnection(QStringLiteral("no such bus")));
        EXPECT_FALSE(power.isConnected());
        power.keepAwake(true);
        power.setSessionActive(true);
        power.keepAwake(false);
        test::drainEvents();
    }
    // The inner scope has already destroyed power, so a line logged by its destructor counts too.
    // The sink refers to the local list and is removed before that list goes away.
    tavoni::log::setSink({});
    // Three requests were made without a bus, yet the log may hold just one line about it.
    EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
}

} // namespace

#include "logind_power_test.moc"
