#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace tavoni::test {

/// A D-Bus daemon of the test's own that stands in for the system bus, so fakes of system services can sit on it.
class PrivateBus
{
public:
    /// Starts the daemon; a failed start fails the calling test.
    void start()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        ASSERT_TRUE(m_daemon.waitForStarted()) << "dbus-daemon is missing";
        while (!m_daemon.canReadLine())
            ASSERT_TRUE(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

/// A suite whose tests share one private bus, on which each test puts a fake service (`serviceSide`) and the app's
/// end (`appSide`); the ends go at the end of each test.
class PrivateBusTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        bus = new PrivateBus;
        bus->start();
    }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override
    {
        serviceSide = QDBusConnection::connectToBus(bus->address(), QStringLiteral("fake-service"));
        appSide = QDBusConnection::connectToBus(bus->address(), QStringLiteral("app"));
        ASSERT_TRUE(serviceSide.isConnected());
        ASSERT_TRUE(appSide.isConnected());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(serviceSide.name());
        QDBusConnection::disconnectFromBus(appSide.name());
    }

    static inline PrivateBus *bus = nullptr;
    QDBusConnection serviceSide { QString() };
    QDBusConnection appSide { QString() };
};

} // namespace tavoni::test
