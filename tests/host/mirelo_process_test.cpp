// Runs the real `mirelo` as the desktop would: twice, after a crash, while another one loads or quits, and with a
// missing or broken app.

#include "host/exit_codes.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace tavoni::host {
namespace {

using test::spinUntil;

const QString kMirelo = QStringLiteral(TAVONI_MIRELO_PATH);

// A user's world of its own: runtime, config, home and data folders in one temporary folder.
class Desktop
{
public:
    Desktop()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(
            runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString runtimeFolder() const { return m_root.filePath(QStringLiteral("run")); }
    QString socketPath() const { return runtimeFolder() + QStringLiteral("/tavoni/instance.sock"); }
    QString path(const QString &name) const { return m_root.filePath(name); }

    /// Set for every later start.
    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }

    /// A copy of the program with its own data folder, made ready by `prepare`; the platform library is the
    /// real one.
    QString programWith(const std::function<void(const QString &dataFolder)> &prepare) const
    {
        const QString bin = path(QStringLiteral("bin"));
        QDir().mkpath(bin + QStringLiteral("/data"));
        EXPECT_TRUE(QFile::copy(kMirelo, bin + QStringLiteral("/mirelo")));
        EXPECT_TRUE(QFile::link(QFileInfo(kMirelo).dir().filePath(QStringLiteral("data/libtavoni_platform.so")),
            bin + QStringLiteral("/data/libtavoni_platform.so")));
        prepare(bin + QStringLiteral("/data"));
        return bin + QStringLiteral("/mirelo");
    }

    std::unique_ptr<QProcess> start(const QStringList &arguments, const QString &program = kMirelo) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), m_root.path());
        env.insert(QStringLiteral("TAVONI_DATA_DIR"), m_root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TAVONI_LOG"), QStringLiteral("stderr"));
        env.insert(m_environment);
        process->setProcessEnvironment(env);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // Starts the first instance and waits until it listens.
    std::unique_ptr<QProcess> startPrimary(const QStringList &arguments) const
    {
        auto primary = start(arguments);
        EXPECT_TRUE(spinUntil([&] { return QFile::exists(socketPath()) || primary->state() == QProcess::NotRunning; }));
        EXPECT_EQ(primary->state(), QProcess::Running) << primary->readAllStandardError().toStdString();
        return primary;
    }

private:
    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
};

// Reads what the process wrote to stderr so far, keeping it for later reads.
struct ErrorLog
{
    explicit ErrorLog(QProcess &process)
        : process(process)
    {
    }
    bool contains(const QString &text)
    {
        seen += QString::fromUtf8(process.readAllStandardError());
        return seen.contains(text);
    }
    bool waitFor(const QString &text)
    {
        return spinUntil([&] { return contains(text); });
    }
    QProcess &process;
    QString seen;
};

void stop(QProcess &process)
{
    process.kill();
    process.waitForFinished();
}

TEST(Mirelo, ASecondStartHandsItsLinkToTheFirstAndEnds)
{
    Desktop desktop;
    auto first = desktop.startPrimary({ QStringLiteral("com.tavoni.app://start-link?code=START-SECRET") });
    ErrorLog log(*first);
    EXPECT_TRUE(log.waitFor(QStringLiteral("[AppLinks] 링크 수신: com.tavoni.app://start-link")));

    auto second = desktop.start(
        { QStringLiteral("--update-now"), QStringLiteral("com.tavoni.app://login-callback?code=SIGN-IN-SECRET") });
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), kExitOk) << second->readAllStandardError().toStdString();

    EXPECT_TRUE(log.waitFor(QStringLiteral("[AppLinks] 링크 수신: com.tavoni.app://login-callback")));
    EXPECT_FALSE(log.seen.contains(QStringLiteral("SECRET"))) << "a link's query never reaches the log";
    EXPECT_EQ(first->state(), QProcess::Running);
    stop(*first);
}

TEST(Mirelo, TheLockOfACrashedInstanceDoesNotBlockTheNextStart)
{
    Desktop desktop;
    auto crashed = desktop.startPrimary({});
    stop(*crashed); // SIGKILL: the lock file and the socket file stay behind
    ASSERT_TRUE(QFile::exists(desktop.runtimeFolder() + QStringLiteral("/tavoni/instance.lock")));

    auto next = desktop.start({ QStringLiteral("com.tavoni.app://next-start") });
    ErrorLog log(*next);
    // Only the running instance hands its own start link to the app.
    ASSERT_TRUE(log.waitFor(QStringLiteral("com.tavoni.app://next-start")));

    // And a further start hands over to it.
    auto third = desktop.start({ QStringLiteral("com.tavoni.app://after-crash") });
    ASSERT_TRUE(third->waitForFinished(15000));
    EXPECT_EQ(third->exitCode(), kExitOk) << third->readAllStandardError().toStdString();
    EXPECT_TRUE(log.waitFor(QStringLiteral("com.tavoni.app://after-crash")));
    stop(*next);
}

TEST(Mirelo, ASecondStartFailsWhenTheLockHolderNeverAnswers)
{
    Desktop desktop;
    QDir().mkpath(desktop.runtimeFolder() + QStringLiteral("/tavoni"));
    QFile::setPermissions(desktop.runtimeFolder() + QStringLiteral("/tavoni"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // This live test process holds the lock but never listens.
    QLockFile holder(desktop.runtimeFolder() + QStringLiteral("/tavoni/instance.lock"));
    ASSERT_TRUE(holder.tryLock());

    auto second = desktop.start({ QStringLiteral("com.tavoni.app://lost") });
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), kExitStartFailed);
}

TEST(Mirelo, EveryStartFailureEndsWithTheFailureCodeAndItsOwnMessage)
{
    struct Case
    {
        const char *what;
        std::function<void(const QString &dataFolder)> prepare;
        const char *message;
    };
    const QString platformLibrary = QFileInfo(kMirelo).dir().filePath(QStringLiteral("data/libtavoni_platform.so"));
    const Case cases[] = {
        { "no app library", [](const QString &) {}, "the app library is missing" },
        { "not a library",
            [](const QString &data) {
                QFile file(data + QStringLiteral("/libapp.so"));
                file.open(QIODevice::WriteOnly);
                file.write("not an ELF file");
            },
            "the app library cannot be loaded" },
        { "a library without the entry point",
            [&](const QString &data) { QFile::link(platformLibrary, data + QStringLiteral("/libapp.so")); },
            "has no entry point" },
        // The app gets the command line as given, Qt's own options included.
        { "an app that refuses to start",
            [](const QString &data) {
                QFile::link(QStringLiteral(TAVONI_STUB_APP_PATH), data + QStringLiteral("/libapp.so"));
            },
            "stub app: [--x] [-reverse] [-style] [fusion] [com.tavoni.app://y]\n"
            "mirelo: the app refused to start (7)" },
    };
    for (const Case &c : cases) {
        Desktop desktop;
        const QString program = desktop.programWith(c.prepare);
        auto process = desktop.start({ QStringLiteral("--x"), QStringLiteral("-reverse"), QStringLiteral("-style"),
                                         QStringLiteral("fusion"), QStringLiteral("com.tavoni.app://y") },
            program);
        ASSERT_TRUE(process->waitForFinished(15000)) << c.what;
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(process->exitCode(), kExitStartFailed) << c.what;
        const QByteArray errors = process->readAllStandardError();
        EXPECT_TRUE(errors.contains(c.message)) << c.what << ": " << errors.toStdString();
    }
}

// A socket path longer than the system takes: the lock is had, but no later start could ever reach this one.
TEST(Mirelo, AStartThatCannotListenForLaterStartsFailsWithItsOwnMessage)
{
    Desktop desktop;
    const QString runtime = desktop.path(QStringLiteral("run-") + QString(120, QLatin1Char('r')));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    desktop.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    auto process = desktop.start({});

    ASSERT_TRUE(process->waitForFinished(15000));
    EXPECT_EQ(process->exitCode(), kExitStartFailed);
    EXPECT_TRUE(process->readAllStandardError().contains("mirelo: cannot listen on the single-instance socket"));
}

TEST(Mirelo, ASecondStartWhileTheFirstIsStillLoadingHandsOverItsLink)
{
    Desktop desktop;
    const QString program = desktop.programWith([](const QString &data) {
        QFile::link(QStringLiteral(TAVONI_GATED_APP_PATH), data + QStringLiteral("/libapp.so"));
    });
    const QString gate = desktop.path(QStringLiteral("gate"));
    desktop.setEnvironment(QStringLiteral("TAVONI_TEST_APP_GATE"), gate);

    // The app cannot finish loading until the gate opens; the first start listens before it loads the app.
    auto first = desktop.start({}, program);
    ASSERT_TRUE(
        spinUntil([&] { return QFile::exists(desktop.socketPath()) || first->state() == QProcess::NotRunning; }));
    ASSERT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().toStdString();

    auto second = desktop.start({ QStringLiteral("com.tavoni.app://while-loading") }, program);
    ErrorLog secondLog(*second);
    ASSERT_TRUE(secondLog.waitFor(QStringLiteral("넘겨받기를 기다립니다"))) << secondLog.seen.toStdString();

    QFile(gate).open(QIODevice::WriteOnly);
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), kExitOk) << second->readAllStandardError().toStdString();
    ErrorLog firstLog(*first);
    EXPECT_TRUE(firstLog.waitFor(QStringLiteral("gated app link: com.tavoni.app://while-loading")));
    stop(*first);
}

// Each instance lingers after it let the lock go, as one slow to end would: whatever it still holds then (the
// database above all) is held while the next start already runs.
TEST(Mirelo, StartsWhileTheRunningInstanceQuitsHandOverOrWaitForTheLockAndNeverFindTheDatabaseTaken)
{
    Desktop desktop;
    desktop.setEnvironment(QStringLiteral("LD_PRELOAD"), QStringLiteral(TAVONI_LINGER_PRELOAD_PATH));
    desktop.setEnvironment(QStringLiteral("TAVONI_TEST_LINGER_MS"), QStringLiteral("1500"));
    const QString loginShown = QStringLiteral("[nav] 보이는 화면: login");

    std::unique_ptr<QProcess> running = desktop.start({});
    auto runningLog = std::make_unique<ErrorLog>(*running);
    ASSERT_TRUE(runningLog->waitFor(loginShown)) << runningLog->seen.toStdString();

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const auto link
            = [round](int start) { return QStringLiteral("com.tavoni.app://r%1-s%2").arg(round).arg(start); };

        // While it runs, a start hands over.
        auto before = desktop.start({ link(0) });
        ASSERT_TRUE(before->waitForFinished(30000));
        EXPECT_EQ(before->exitCode(), kExitOk) << before->readAllStandardError().toStdString();

        // Once it quits, starts find nobody to hand over to.
        running->terminate();
        ASSERT_TRUE(runningLog->waitFor(QStringLiteral("더 이상 실행 전달을 받지 않습니다")));
        std::vector<std::unique_ptr<QProcess>> starts;
        std::vector<std::unique_ptr<ErrorLog>> logs;
        for (int start = 1; start <= 3; ++start) {
            starts.push_back(desktop.start({ link(start) }));
            logs.push_back(std::make_unique<ErrorLog>(*starts.back()));
        }

        ASSERT_TRUE(running->waitForFinished(30000));
        EXPECT_EQ(running->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(running->exitCode(), kExitOk);

        // Each start ends, or runs the app and shows the login screen, or stops on the boot failure.
        const QString databaseRefused = QStringLiteral("로컬 DB 초기화 실패");
        const auto settled = [&](size_t i) {
            return starts[i]->state() == QProcess::NotRunning || logs[i]->contains(loginShown)
                || logs[i]->contains(databaseRefused);
        };
        const auto allLogs = [&] {
            std::string text;
            for (const auto &log : logs)
                text += log->seen.toStdString() + "----\n";
            return text;
        };
        ASSERT_TRUE(spinUntil(
            [&] {
                for (size_t i = 0; i < starts.size(); ++i) {
                    if (!settled(i))
                        return false;
                }
                return true;
            },
            std::chrono::seconds(60)))
            << allLogs();

        std::vector<size_t> stillRunning;
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_FALSE(logs[i]->contains(databaseRefused)) << logs[i]->seen.toStdString();
            if (starts[i]->state() == QProcess::Running)
                stillRunning.push_back(i);
            else
                EXPECT_EQ(starts[i]->exitCode(), kExitOk) << logs[i]->seen.toStdString();
        }
        ASSERT_EQ(stillRunning.size(), 1u) << "exactly one start runs the app";
        running = std::move(starts[stillRunning[0]]);
        runningLog = std::move(logs[stillRunning[0]]);
        // The one that runs got every link of the others.
        for (int start = 1; start <= 3; ++start)
            EXPECT_TRUE(runningLog->waitFor(QStringLiteral("[AppLinks] 링크 수신: ") + link(start))) << start;
    }
    running->terminate();
    EXPECT_TRUE(running->waitForFinished(30000));
}

} // namespace
} // namespace tavoni::host
