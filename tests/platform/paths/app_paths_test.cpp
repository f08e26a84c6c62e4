/*
 * Checks where the application keeps its data and its temporary work, using environment variables
 * to point both at throwaway folders. ScopedEnv limits each override to its block, and
 * QTemporaryDir gives each case a fresh place on disk. The temporary subfolder tests use real
 * modes, links and owners, because tempSubfolder decides from these whether to accept a folder
 * that already exists.
 */
#include "platform/paths/app_paths.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tavoni::paths;

using tavoni::test::ScopedEnv;

TEST(AppPaths, DataRootIsTheOverrideWhenSetAndDocumentsOtherwise)
{
    QTemporaryDir dir;
    {
        // The sub folder is never created, so the ".." has to be resolved in the text of the path;
        // the trailing slash goes as well.
        ScopedEnv env("TAVONI_DATA_DIR", QFile::encodeName(dir.path() + QStringLiteral("/sub/../data/")));
        EXPECT_EQ(dataRoot(), dir.path() + QStringLiteral("/data"));
    }
    {
        ScopedEnv env("TAVONI_DATA_DIR", QByteArray());
        EXPECT_EQ(dataRoot(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
}

TEST(AppPaths, TempSubfolderIsCreatedPrivateInsideTheTemporaryFolder)
{
    QTemporaryDir tmp;
    ScopedEnv env("TMPDIR", QFile::encodeName(tmp.path()));

    const QString folder = tempSubfolder(QStringLiteral("work"));
    EXPECT_EQ(folder, tmp.path() + QStringLiteral("/work"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The mask keeps Qt's owner, group and other bits and skips the 0x0700 ones, which describe
    // the current user and would repeat the owner's rights here. What remains must equal mode
    // 0700.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(tempSubfolder(QStringLiteral("work")), folder); // an existing one is simply returned
}

TEST(AppPaths, AnExistingTempSubfolderIsUsedOnlyWhenItIsOurs)
{
    // mkdir applies the umask, so chmod follows to give the folder exactly the mode under test.
    const auto folderWithMode = [](mode_t mode) {
        return [mode](const QString &at) { return QDir().mkdir(at) && ::chmod(QFile::encodeName(at), mode) == 0; };
    };
    const struct
    {
        const char *name;
        std::function<bool(const QString &)> given;
        bool used;
    } cases[] = {
        { "ours", folderWithMode(0700), true },
        { "readable by others", folderWithMode(0755), false },
        { "open to the group", folderWithMode(0770), false },
        { "a link to a folder of ours",
            [](const QString &at) {
                // The target would pass by itself, being ours with mode 0700, so the link is the
                // only reason for a refusal.
                return QDir().mkdir(at + QStringLiteral("-target"))
                    && ::chmod(QFile::encodeName(at + QStringLiteral("-target")), 0700) == 0
                    && QFile::link(at + QStringLiteral("-target"), at);
            },
            false },
        { "owned by another user",
            [](const QString &at) {
                // The mode is again 0700, which leaves the foreign owner as the only difference
                // from the accepted case.
                return QDir().mkdir(at) && ::chmod(QFile::encodeName(at), 0700) == 0
                    && ::chown(QFile::encodeName(at), 65534, 65534) == 0;
            },
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ScopedEnv env("TMPDIR", QFile::encodeName(tmp.path()));
        const QString at = tmp.filePath(QStringLiteral("work"));
        if (!c.given(at)) {
            // Only root can hand a folder to another user; the test machines run as root.
            EXPECT_NE(::geteuid(), 0u) << "could not arrange the case";
            continue;
        }
        // Taken before the call, so that a folder refused for its mode is also shown not to have
        // been tightened to 0700. QFileInfo follows links, so the link case compares the target's
        // mode.
        const QFile::Permissions before = QFileInfo(at).permissions();

        QString error;
        const QString folder = tempSubfolder(QStringLiteral("work"), &error);

        EXPECT_EQ(folder.isEmpty(), !c.used) << error.toStdString();
        EXPECT_EQ(error.isEmpty(), c.used);
        EXPECT_EQ(QFileInfo(at).permissions(), before) << "an existing folder is never changed";
    }
}

TEST(AppPaths, TempSubfolderRefusesNamesThatLeaveTheTemporaryFolder)
{
    // An empty name or "." would mean the temporary folder itself, and ".." its parent. The
    // backslash is refused too, although Unix allows it in a file name.
    for (const QString &name : { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
             QStringLiteral("../x"), QStringLiteral("a\\b") }) {
        QString error;
        EXPECT_TRUE(tempSubfolder(name, &error).isEmpty()) << name.toStdString();
        EXPECT_FALSE(error.isEmpty()) << name.toStdString();
    }
}

} // namespace
