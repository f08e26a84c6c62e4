// The script scripts/run uses to make mirelo the user's handler of the app's links.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString kScript = QStringLiteral(TAVONI_REGISTER_SCHEME_PATH);

// A folder of commands holding only what the script needs, plus any fakes the test adds.
QString commandsFolder(const QTemporaryDir &home, const QStringList &fakes)
{
    const QString bin = home.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // PATH will be this folder alone, so the script finds only these links and the fakes; an
    // xdg-mime installed on the machine stays out of reach.
    for (const char *tool : { "bash", "env", "mkdir", "mktemp", "cat", "cmp", "mv", "rm" })
        QFile::link(QStandardPaths::findExecutable(QLatin1String(tool)), bin + QLatin1Char('/') + QLatin1String(tool));
    for (const QString &fake : fakes) {
        QFile script(bin + QLatin1Char('/') + fake);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/bash\necho \"$0 $*\" >> \"$HOME/calls\"\n");
        // The file must be executable to be run as a command. It is closed when it goes out of
        // scope at the end of the pass, before the script can call it.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    return bin;
}

struct ScriptRun
{
    int exitCode;
    QString entry;
    QString calls;
};

ScriptRun runScript(const QTemporaryDir &home, const QStringList &fakes, const QString &program)
{
    QProcess process;
    // Starts empty, so the script gets these two variables and nothing of the test's own
    // environment.
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("PATH"), commandsFolder(home, fakes));
    process.setProcessEnvironment(env);
    process.start(QStandardPaths::findExecutable(QStringLiteral("bash")), { kScript, program });
    EXPECT_TRUE(process.waitForFinished());
    QFile entry(home.filePath(QStringLiteral(".local/share/applications/tavoni.desktop")));
    // If the script wrote no entry, the open fails and the text stays empty; the same goes for
    // calls when no fake was run.
    entry.open(QIODevice::ReadOnly);
    QFile calls(home.filePath(QStringLiteral("calls")));
    calls.open(QIODevice::ReadOnly);
    return { process.exitCode(), QString::fromUtf8(entry.readAll()), QString::fromUtf8(calls.readAll()) };
}

TEST(RegisterScheme, WritesTheHandlerEntryAndMakesItTheDefaultWhereXdgMimeExists)
{
    QTemporaryDir home;
    const ScriptRun run = runScript(home, { QStringLiteral("xdg-mime") }, QStringLiteral("/opt/tavoni/bin/mirelo"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.entry.contains(QStringLiteral("\nExec=/opt/tavoni/bin/mirelo %u\n")));
    EXPECT_TRUE(run.entry.contains(QStringLiteral("\nMimeType=x-scheme-handler/com.tavoni.app;\n")));
    // Matched by its end, since the line begins with the temporary path under which the fake was
    // run.
    EXPECT_TRUE(
        run.calls.endsWith(QStringLiteral("xdg-mime default tavoni.desktop x-scheme-handler/com.tavoni.app\n")));
}

TEST(RegisterScheme, WorksWithoutTheFreedesktopToolsAndQuotesAnAwkwardPath)
{
    QTemporaryDir home;
    const ScriptRun run = runScript(home, {}, QStringLiteral("/home/me/my apps/$x/mirelo"));
    EXPECT_EQ(run.exitCode, 0);
    // In the file the path reads my apps/\\$x with two backslashes. The desktop entry's string
    // rule turns them into one, and its quoting rule then reads \$ as a plain dollar sign.
    EXPECT_TRUE(run.entry.contains(QStringLiteral("\nExec=\"/home/me/my apps/\\\\$x/mirelo\" %u\n")))
        << run.entry.toStdString();
    EXPECT_TRUE(run.calls.isEmpty());
}

} // namespace
