// Starts the real `mirelo` with its app and watches the start-up from outside: its log and its data folder.

#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace tavoni {
namespace {

using test::spinUntil;

/// A user of its own: runtime, config, home and data folders in one temporary folder.
class Desktop
{
public:
    Desktop()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_root.filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString dataRoot() const { return m_root.filePath(QStringLiteral("data")); }

    std::unique_ptr<QProcess> start() const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), m_root.path());
        env.insert(QStringLiteral("TAVONI_DATA_DIR"), dataRoot());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TAVONI_LOG"), QStringLiteral("stderr"));
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(TAVONI_MIRELO_PATH), {});
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

private:
    QTemporaryDir m_root;
};

void stop(QProcess &process)
{
    process.kill();
    process.waitForFinished();
}

TEST(StartupProcess, ADatabaseFileThatCannotBeOpenedLeavesTheAppRunningOnTheBootFailureScreen)
{
    Desktop desktop;
    // Root ignores permissions, so a folder where the database file belongs is what makes the open fail.
    ASSERT_TRUE(QDir().mkpath(desktop.dataRoot() + QStringLiteral("/default.sqlite3")));
    auto mirelo = desktop.start();

    QString log;
    ASSERT_TRUE(spinUntil([&] {
        log += QString::fromUtf8(mirelo->readAllStandardError());
        return log.contains(QStringLiteral("[main] 로컬 DB 초기화 실패: ")) || mirelo->state() != QProcess::Running;
    })) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[main] 로컬 DB 초기화 실패: "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("SQLite"))) << "the storage error reaches the log for support";

    // The process stays on its failure screen until the user quits.
    EXPECT_FALSE(mirelo->waitForFinished(1000));
    EXPECT_EQ(mirelo->state(), QProcess::Running);
    stop(*mirelo);
}

TEST(StartupProcess, AFreshDataFolderGetsItsDatabaseAndTheAppKeepsRunningWithoutAStartupFailure)
{
    Desktop desktop;
    auto mirelo = desktop.start();

    ASSERT_TRUE(spinUntil([&] { return QFile::exists(desktop.dataRoot() + QStringLiteral("/default.sqlite3")); }));
    EXPECT_FALSE(mirelo->waitForFinished(1000));
    EXPECT_EQ(mirelo->state(), QProcess::Running);
    const QString log = QString::fromUtf8(mirelo->readAllStandardError());
    EXPECT_FALSE(log.contains(QStringLiteral("[main] "))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Error] "))) << log.toStdString();
    stop(*mirelo);
}

} // namespace
} // namespace tavoni
