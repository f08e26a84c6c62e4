/*
 * Checks that folders and files are created for their owner alone, and that existing ones are
 * reused, replaced or refused as each call promises. Each test works in its own temporary folder
 * and compares modes through modeOf and content through readFile. Modes are read after the call,
 * except that one test also holds a CreationModeProbe while files are being created, to catch a
 * mode that was wide at first and narrowed later.
 */
#include "platform/paths/private_files.h"
#include "tests/support/creation_mode.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

using namespace tavoni::paths;

// Mode 0700 in octal; the file constant below is 0600.
constexpr QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

/// The permission bits as the file system has them (the "User" flags of QFile mirror the owner's and are dropped).
QFile::Permissions modeOf(const QString &path)
{
    // For a 0600 file owned by the user running the test, permissions() gives 0x6600. The mask
    // leaves 0x6000, which equals ReadOwner | WriteOwner; unmasked, the comparisons would fail.
    return QFileInfo(path).permissions() & 0x7077;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that can't be opened apart from an empty one, which matters where ""
    // is the expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class PrivateFiles : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QTemporaryDir m_root;
};

TEST_F(PrivateFiles, EnsureDirCreatesMissingFoldersPrivateAndLeavesExistingOnesAlone)
{
    const QFile::Permissions shared
        = ownerOnlyFolder | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QDir().mkdir(path("documents")));
    // Set explicitly because the mode mkdir gives depends on the umask.
    ASSERT_TRUE(QFile::setPermissions(path("documents"), shared));

    QString error;
    // Two levels are missing here and the path ends in a slash; both new levels must come out
    // private.
    ASSERT_TRUE(ensureDir(path("documents/app/cache/"), &error)) << error.toStdString();

    EXPECT_EQ(modeOf(path("documents")), shared);
    EXPECT_EQ(modeOf(path("documents/app")), ownerOnlyFolder);
    EXPECT_EQ(modeOf(path("documents/app/cache")), ownerOnlyFolder);

    // Calling it again on an existing folder changes nothing, also not a permission widened by its owner.
    ASSERT_TRUE(QFile::setPermissions(path("documents/app"), shared));
    EXPECT_TRUE(ensureDir(path("documents/app")));
    EXPECT_EQ(modeOf(path("documents/app")), shared);
}

TEST_F(PrivateFiles, EnsureDirFailsClearlyWhenAFileStandsWhereAFolderShouldBe)
{
    writeFile(path("blocker"), "x");
    // The file stands as the target itself, as its parent and two levels above it.
    for (const QString &target : { path("blocker"), path("blocker/inner"), path("blocker/inner/deeper") }) {
        QString error;
        EXPECT_FALSE(ensureDir(target, &error)) << target.toStdString();
        EXPECT_TRUE(error.contains(path("blocker"))) << error.toStdString();
    }
    EXPECT_FALSE(ensureDir(QString()));
}

TEST_F(PrivateFiles, CreatePrivateFileMakesANewOwnerOnlyFileAndNeverReusesOne)
{
    auto file = createPrivateFile(path("new.bin"));
    ASSERT_TRUE(file);
    file->write("content");
    // Closing writes out buffered bytes before readFile opens the file a second time.
    file->close();
    EXPECT_EQ(readFile(path("new.bin")), "content");
    EXPECT_EQ(modeOf(path("new.bin")), ownerOnlyFile);

    QString error;
    // The file exists now, so the call must give null and leave "content" as it was, neither cut
    // short nor reopened.
    EXPECT_FALSE(createPrivateFile(path("new.bin"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path("new.bin")), "content");
}

TEST_F(PrivateFiles, AtomicWriteReplacesContentAsAnOwnerOnlyFileWithNothingLeftBeside)
{
    writeFile(path("data.json"), "old");
    // The old file is 0644, so the 0600 found afterwards shows that the mode isn't taken over from
    // the file being replaced.
    ASSERT_TRUE(QFile::setPermissions(path("data.json"), ownerOnlyFile | QFile::ReadGroup | QFile::ReadOther));

    QString error;
    ASSERT_TRUE(writeFileAtomically(path("data.json"), "new", &error)) << error.toStdString();
    ASSERT_TRUE(writeFileAtomically(path("fresh.json"), "", &error)) << error.toStdString();

    EXPECT_EQ(readFile(path("data.json")), "new");
    EXPECT_EQ(modeOf(path("data.json")), ownerOnlyFile);
    EXPECT_EQ(readFile(path("fresh.json")), "");
    EXPECT_EQ(modeOf(path("fresh.json")), ownerOnlyFile);
    // Hidden is included so that a temporary file with a leading dot would show up too.
    EXPECT_EQ(QDir(m_root.path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("data.json"), QStringLiteral("fresh.json") }));
}

TEST_F(PrivateFiles, FilesAreOwnerOnlyFromTheMomentTheyAreCreated)
{
    // Prepared before the probe exists, so that the test's own change of mode stays outside it.
    writeFile(path("shared.json"), "old");
    ASSERT_TRUE(QFile::setPermissions(path("shared.json"), ownerOnlyFile | QFile::ReadGroup | QFile::ReadOther));
    const struct
    {
        const char *file;
        std::function<bool(const QString &)> create;
    } cases[] = {
        { "new.bin", [](const QString &p) { return createPrivateFile(p) != nullptr; } },
        { "fresh.json", [](const QString &p) { return writeFileAtomically(p, "new"); } },
        { "shared.json", [](const QString &p) { return writeFileAtomically(p, "new"); } },
    };
    // A file created readable by others and narrowed afterwards keeps the wide mode under the probe.
    const tavoni::test::CreationModeProbe probe;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(c.create(path(QString::fromLatin1(c.file))));
        EXPECT_EQ(modeOf(path(QString::fromLatin1(c.file))), ownerOnlyFile);
    }
}

TEST_F(PrivateFiles, AtomicWriteFailsWhenItsFolderIsAFile)
{
    writeFile(path("folder"), "x");
    QString error;
    EXPECT_FALSE(writeFileAtomically(path("folder/data.json"), "new", &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed write must not have replaced the file that stands in the folder's place.
    EXPECT_EQ(readFile(path("folder")), "x");
}

} // namespace
