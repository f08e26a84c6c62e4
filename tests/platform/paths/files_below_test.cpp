/*
 * Checks that files and empty folders are looked up and deleted by a path relative to a root, and
 * left alone when the stamp differs or the path leads through a link. Every test starts from the
 * tree SetUp builds in a fresh temporary folder. Several take a FileStamp through stampOf, as a
 * listing would, then alter the stamp or the tree and hand the stamp to removeFileBelow. Outcomes
 * are compared with what is on disk, because a refusal must also leave its target in place.
 */
#include "platform/paths/files_below.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <utime.h>

namespace tavoni::paths {
namespace {

/// A root folder with "audio/a.m4a", and a folder outside the root.
class FilesBelowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(root() + "/audio"));
        // A sibling of the root, so "../outside/b.m4a" taken from the root names a real file.
        ASSERT_TRUE(QDir().mkpath(outside()));
        write(root() + "/audio/a.m4a", "소리");
    }

    QString root() const { return dir.filePath("root"); }
    QString outside() const { return dir.filePath("outside"); }

    // A failed assertion returns from this helper alone, and the calling test goes on. WriteOnly
    // empties an existing file first.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    FileStamp stampOf(const QString &relativePath) const
    {
        FileStamp stamp;
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_EQ(statFileBelow(root(), relativePath, &stamp), BelowOutcome::done) << relativePath.toStdString();
        return stamp;
    }

    QTemporaryDir dir;
};

TEST_F(FilesBelowTest, AListedFileIsDeletedOnlyWhileItsStampStillMatches)
{
    const FileStamp listed = stampOf("audio/a.m4a");
    // The size counts bytes: two Hangul syllables at 3 bytes each in UTF-8 give 6.
    EXPECT_EQ(listed.size, QByteArray("소리").size());

    struct Case
    {
        const char *name;
        std::function<FileStamp(FileStamp)> change;
    };
    // Each row shifts one field by 1 and keeps the other two, so a comparison that skipped that
    // field would delete the file and fail its row.
    const Case rewrites[] = {
        { "another size",
            [](FileStamp s) {
                return FileStamp { s.size + 1, s.modifiedMicros, s.changedMicros };
            } },
        { "another modification time",
            [](FileStamp s) {
                return FileStamp { s.size, s.modifiedMicros - 1, s.changedMicros };
            } },
        { "another status-change time",
            [](FileStamp s) {
                return FileStamp { s.size, s.modifiedMicros, s.changedMicros - 1 };
            } },
    };
    for (const Case &c : rewrites) {
        EXPECT_EQ(removeFileBelow(root(), "audio/a.m4a", c.change(listed)), BelowOutcome::refused) << c.name;
        EXPECT_TRUE(QFile::exists(root() + "/audio/a.m4a")) << c.name;
    }

    EXPECT_EQ(removeFileBelow(root(), "audio/a.m4a", listed), BelowOutcome::done);
    EXPECT_FALSE(QFile::exists(root() + "/audio/a.m4a"));
    EXPECT_EQ(removeFileBelow(root(), "audio/a.m4a", listed), BelowOutcome::missing);
}

TEST_F(FilesBelowTest, AFileWrittenAnewAtAListedPathSurvives)
{
    const FileStamp listed = stampOf("audio/a.m4a");
    ASSERT_TRUE(QFile::remove(root() + "/audio/a.m4a"));
    write(root() + "/audio/a.m4a", "소리");
    // Same size, and the old modification time put back: only the status-change time tells them apart.
    const QByteArray path = QFile::encodeName(root() + "/audio/a.m4a");
    struct utimbuf times
    {
        listed.modifiedMicros / 1000000, listed.modifiedMicros / 1000000
    };
    // Setting the times is itself a status change, so the kernel moves the status-change time to
    // now.
    ASSERT_EQ(::utime(path.constData(), &times), 0);

    EXPECT_EQ(removeFileBelow(root(), "audio/a.m4a", listed), BelowOutcome::refused);
    EXPECT_TRUE(QFile::exists(root() + "/audio/a.m4a"));
}

TEST_F(FilesBelowTest, AFolderSwappedForALinkAfterTheListingLeadsNowhere)
{
    const FileStamp listed = stampOf("audio/a.m4a");
    // The listed folder moves outside with its file untouched, and a link to it takes its place.
    ASSERT_TRUE(QDir().rename(root() + "/audio", outside() + "/audio"));
    ASSERT_TRUE(QFile::link(outside() + "/audio", root() + "/audio"));

    EXPECT_EQ(statFileBelow(root(), "audio/a.m4a"), BelowOutcome::refused);
    // The rename left the file's own stamp as listed, so the refusal has to come from the link in
    // the path.
    EXPECT_EQ(removeFileBelow(root(), "audio/a.m4a", listed), BelowOutcome::refused);
    EXPECT_TRUE(QFile::exists(outside() + "/audio/a.m4a"));
    EXPECT_EQ(removeEmptyFolderBelow(root(), "audio"), BelowOutcome::refused);
    EXPECT_TRUE(QFileInfo(root() + "/audio").isSymLink());
}

TEST_F(FilesBelowTest, ALinkAtThePathOrAPathThatLeavesTheRootIsRefused)
{
    write(outside() + "/b.m4a", "밖");
    ASSERT_TRUE(QFile::link(outside() + "/b.m4a", root() + "/audio/b.m4a"));
    FileStamp outsideStamp;
    // A true stamp of the outside file, so the refusals below can't be put down to a mismatched
    // stamp.
    ASSERT_EQ(statFileBelow(outside(), "b.m4a", &outsideStamp), BelowOutcome::done);

    // "./audio/a.m4a" names a file that does exist below the root and is still refused for its "."
    // segment.
    for (const char *path : { "audio/b.m4a", "../outside/b.m4a", "audio/../../outside/b.m4a", "/outside/b.m4a",
             "audio//b.m4a", "./audio/a.m4a", "" }) {
        EXPECT_EQ(statFileBelow(root(), path), BelowOutcome::refused) << path;
        EXPECT_EQ(removeFileBelow(root(), path, outsideStamp), BelowOutcome::refused) << path;
    }
    EXPECT_TRUE(QFile::exists(outside() + "/b.m4a"));
    EXPECT_EQ(statFileBelow(root(), "audio"), BelowOutcome::refused);
}

TEST_F(FilesBelowTest, OnlyAnEmptyFolderIsRemoved)
{
    ASSERT_TRUE(QDir().mkpath(root() + "/audio/empty"));
    // A folder with content answers failed, while a regular file in a folder's place answers
    // refused.
    EXPECT_EQ(removeEmptyFolderBelow(root(), "audio"), BelowOutcome::failed);
    EXPECT_EQ(removeEmptyFolderBelow(root(), "audio/a.m4a"), BelowOutcome::refused);
    EXPECT_EQ(removeEmptyFolderBelow(root(), "audio/empty"), BelowOutcome::done);
    EXPECT_FALSE(QFileInfo::exists(root() + "/audio/empty"));
    EXPECT_EQ(removeEmptyFolderBelow(root(), "audio/gone"), BelowOutcome::missing);
}

} // namespace
} // namespace tavoni::paths
