// Runs the real `mirelo` as the desktop would: twice, after a crash, and with a missing or broken app.

#include "host/exit_codes.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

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
};

// Reads what the process wrote to stderr so far, keeping it for later reads.
struct ErrorLog
{
    explicit ErrorLog(QProcess &process)
        : process(process)
    {
    }
    bool waitFor(const QString &text)
    {
        return spinUntil([&] {
            seen += QString::fromUtf8(process.readAllStandardError());
            return seen.contains(text);
        });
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
    EXPECT_EQ(second->exitCode(), kExitInstanceFailed);
}

TEST(Mirelo, AMissingOrBrokenAppEndsWithItsOwnExitCodeAndAClearMessage)
{
    struct Case
    {
        const char *what;
        std::function<void(const QString &dataFolder)> prepare;
        int exitCode;
        const char *message;
    };
    const QString platformLibrary = QFileInfo(kMirelo).dir().filePath(QStringLiteral("data/libtavoni_platform.so"));
    const Case cases[] = {
        { "no app library", [](const QString &) {}, kExitAppMissing, "the app library is missing" },
        { "not a library",
            [](const QString &data) {
                QFile file(data + QStringLiteral("/libapp.so"));
                file.open(QIODevice::WriteOnly);
                file.write("not an ELF file");
            },
            kExitAppMissing, "the app library cannot be loaded" },
        { "a library without the entry point",
            [&](const QString &data) { QFile::link(platformLibrary, data + QStringLiteral("/libapp.so")); },
            kExitAppMissing, "has no entry point" },
        { "an app that refuses to start",
            [](const QString &data) {
                QFile::link(QStringLiteral(TAVONI_STUB_APP_PATH), data + QStringLiteral("/libapp.so"));
            },
            kExitAppFailed, "stub app: [--x] [com.tavoni.app://y]" },
    };
    for (const Case &c : cases) {
        Desktop desktop;
        // A copy of the program with its own data folder; the platform library is the real one.
        const QString bin = desktop.path(QStringLiteral("bin"));
        QDir().mkpath(bin + QStringLiteral("/data"));
        ASSERT_TRUE(QFile::copy(kMirelo, bin + QStringLiteral("/mirelo")));
        ASSERT_TRUE(QFile::link(platformLibrary, bin + QStringLiteral("/data/libtavoni_platform.so")));
        c.prepare(bin + QStringLiteral("/data"));

        auto process = desktop.start(
            { QStringLiteral("--x"), QStringLiteral("com.tavoni.app://y") }, bin + QStringLiteral("/mirelo"));
        ASSERT_TRUE(process->waitForFinished(15000)) << c.what;
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(process->exitCode(), c.exitCode) << c.what;
        EXPECT_TRUE(process->readAllStandardError().contains(c.message)) << c.what;
    }
}

} // namespace
} // namespace tavoni::host
