// Starts the real `mirelo` with its app and watches the start-up from outside: its log and its data folder.

#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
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

/// What the process wrote to stderr so far, read on every check.
struct ErrorLog
{
    explicit ErrorLog(QProcess &process)
        : process(process)
    {
    }
    const QString &read()
    {
        seen += QString::fromUtf8(process.readAllStandardError());
        return seen;
    }
    /// Waits until one of `texts` was written or the process ended, and hands back the one written first; empty
    /// when none was. The limit is generous: a loaded machine may be slow to bring up Qt Quick.
    QString waitForFirstOf(const QStringList &texts)
    {
        const auto first = [&] {
            QString found;
            qsizetype foundAt = -1;
            for (const QString &text : texts) {
                const qsizetype at = seen.indexOf(text);
                if (at >= 0 && (foundAt < 0 || at < foundAt)) {
                    found = text;
                    foundAt = at;
                }
            }
            return found;
        };
        spinUntil(
            [&] {
                read();
                return !first().isEmpty() || process.state() != QProcess::Running;
            },
            std::chrono::seconds(30));
        read();
        return first();
    }
    QProcess &process;
    QString seen;
};

const QString loginShown = QStringLiteral("[nav] 보이는 화면: login");
const QString databaseFailed = QStringLiteral("[main] 로컬 DB 초기화 실패: ");

TEST(StartupProcess, ADatabaseFileThatCannotBeOpenedLeavesTheAppRunningOnTheBootFailureScreen)
{
    Desktop desktop;
    // What a damaged disk or a stray copy leaves: a file in the database's place that is no database.
    ASSERT_TRUE(QDir().mkpath(desktop.dataRoot()));
    QFile stray(desktop.dataRoot() + QStringLiteral("/default.sqlite3"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write(QByteArray("no database here\n").repeated(256));
    stray.close();
    auto mirelo = desktop.start();
    ErrorLog log(*mirelo);

    ASSERT_EQ(log.waitForFirstOf({ databaseFailed, loginShown }), databaseFailed) << log.seen.toStdString();
    EXPECT_TRUE(log.seen.contains(QStringLiteral("SQLite"))) << "the storage error reaches the log for support";

    // The process stays on its failure screen until the user quits; it never goes on to sign-in.
    EXPECT_FALSE(mirelo->waitForFinished(1000));
    EXPECT_EQ(mirelo->state(), QProcess::Running);
    EXPECT_FALSE(log.read().contains(loginShown)) << log.seen.toStdString();
    stop(*mirelo);
}

TEST(StartupProcess, AFreshDataFolderGetsItsDatabaseAndTheAppGoesOnToTheLoginScreen)
{
    Desktop desktop;
    auto mirelo = desktop.start();
    ErrorLog log(*mirelo);

    ASSERT_EQ(log.waitForFirstOf({ loginShown, databaseFailed }), loginShown) << log.seen.toStdString();
    EXPECT_TRUE(QFile::exists(desktop.dataRoot() + QStringLiteral("/default.sqlite3")));
    EXPECT_EQ(mirelo->state(), QProcess::Running);
    EXPECT_FALSE(log.read().contains(QStringLiteral("[main] "))) << log.seen.toStdString();
    EXPECT_FALSE(log.seen.contains(QStringLiteral("Error] "))) << log.seen.toStdString();
    stop(*mirelo);
}

TEST(StartupProcess, TheStartUpSweepReachesTheStorageSaver)
{
    Desktop desktop;
    auto mirelo = desktop.start();
    ErrorLog log(*mirelo);
    ASSERT_EQ(log.waitForFirstOf({ loginShown, databaseFailed }), loginShown) << log.seen.toStdString();

    const QString preferences = desktop.dataRoot() + QStringLiteral("/tavoni_prefs.json");
    EXPECT_TRUE(spinUntil([&] {
        QFile file(preferences);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("storage_saver_last_swept");
    })) << "the saver stores the time of the sweep it ran";
    stop(*mirelo);
}

} // namespace
} // namespace tavoni
