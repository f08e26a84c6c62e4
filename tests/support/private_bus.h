#pragma once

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

} // namespace tavoni::test
