/*
 * Checks which paths the upload code may treat as its own and delete. A temporary documents folder
 * gets the owned folders plus an unowned one, while a second temporary folder outside it holds
 * files that must survive. One test runs a table of paths through isOwned and, for the refused
 * ones, deleteFile; the other takes a stamp with stat and deletes against it. The table test
 * switches to a new documents root for each case, so a link or file left by one case can't affect
 * the next.
 */
#include "app/services/upload/owned_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace tavoni {
namespace {

class OwnedPathsTest : public ::testing::Test
{
public:
    // GoogleTest calls this once before the test body, and the table test calls it again after
    // changing docs. It can be repeated because mkpath succeeds on existing folders and WriteOnly
    // truncates the outside files before rewriting them.
    void SetUp() override
    {
        for (const QString &folder : OwnedPaths::ownedFolders())
            ASSERT_TRUE(QDir().mkpath(root() + QLatin1Char('/') + folder));
        ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("/notes")));
        write(outside.filePath(QStringLiteral("precious.txt")));
        ASSERT_TRUE(QDir().mkpath(outside.filePath(QStringLiteral("folder"))));
        write(outside.filePath(QStringLiteral("folder/inner.aac")));
    }

    QString root() const { return documents.filePath(docs); }
    QString at(const QString &relative) const { return root() + QLatin1Char('/') + relative; }

    static void write(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes");
    }

    QTemporaryDir documents;
    QTemporaryDir outside;
    // root() reads this on each call, so assigning a new name moves root() and at() to a different
    // tree.
    QString docs = QStringLiteral("docs");
};

TEST_F(OwnedPathsTest, OnlyRealFilesInsideTheFiveFoldersAreOwned)
{
    struct Case
    {
        const char *name;
        std::function<void(OwnedPathsTest &)> arrange;
        QString path;
        bool owned;
    };
    const std::vector<Case> cases {
        { "a file in the asset folders", [](OwnedPathsTest &t) { write(t.at("audio_assets/a/capture.aac")); },
            "audio_assets/a/capture.aac", true },
        { "an absent file in the recordings", {}, "recordings/later.aac", true },
        { "a file in the inbox", [](OwnedPathsTest &t) { write(t.at("media_inbox/x.m4a")); }, "media_inbox/x.m4a",
            true },
        { "a file in the audio folder", [](OwnedPathsTest &t) { write(t.at("audio/x.m4a")); }, "audio/x.m4a", true },
        { "a shared file waiting in the share inbox", [](OwnedPathsTest &t) { write(t.at("share_inbox/s.mp3")); },
            "share_inbox/s.mp3", true },
        { "a file in another folder", [](OwnedPathsTest &t) { write(t.at("notes/x.aac")); }, "notes/x.aac", false },
        { "a file right in the documents folder", [](OwnedPathsTest &t) { write(t.at("x.aac")); }, "x.aac", false },
        { "an owned folder itself", {}, "recordings", false },
        { "a path climbing out", {}, "recordings/../../x.aac", false },
        { "a folder at the path", [](OwnedPathsTest &t) { QDir().mkpath(t.at("audio/sub")); }, "audio/sub", false },
        { "a link to a file outside",
            [](OwnedPathsTest &t) { QFile::link(t.outside.filePath("precious.txt"), t.at("recordings/link.aac")); },
            "recordings/link.aac", false },
        { "a link to a file inside",
            [](OwnedPathsTest &t) {
                write(t.at("recordings/real.aac"));
                // Link and target both lie inside recordings, so being a link is the reason for
                // the refusal, not where it leads.
                QFile::link(t.at("recordings/real.aac"), t.at("recordings/alias.aac"));
            },
            "recordings/alias.aac", false },
        { "a file through a linked folder",
            [](OwnedPathsTest &t) { QFile::link(t.outside.filePath("folder"), t.at("media_inbox/linked")); },
            "media_inbox/linked/inner.aac", false },
        { "an absent file through a linked folder",
            [](OwnedPathsTest &t) { QFile::link(t.outside.filePath("folder"), t.at("media_inbox/linked")); },
            "media_inbox/linked/new.aac", false },
        { "an owned folder that is a link",
            [](OwnedPathsTest &t) {
                // QFile::link doesn't replace an existing entry, so the real folder made by SetUp
                // has to go first.
                QDir(t.at("audio")).removeRecursively();
                QFile::link(t.outside.filePath("folder"), t.at("audio"));
            },
            "audio/inner.aac", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // "a file in the inbox" gets the root docs-a-file-in-the-inbox, which SetUp then fills.
        docs = QStringLiteral("docs-") + QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        SetUp();
        if (c.arrange)
            c.arrange(*this);
        const OwnedPaths owned(root());
        EXPECT_EQ(owned.isOwned(at(c.path)), c.owned);
        if (!c.owned) {
            // The outcome must be refused, not missing, even where nothing exists:
            // recordings/../../x.aac resolves to one level above the root, where no file was
            // written.
            EXPECT_EQ(owned.deleteFile(at(c.path)), paths::BelowOutcome::refused);
            EXPECT_TRUE(QFileInfo::exists(outside.filePath("precious.txt")));
            EXPECT_TRUE(QFileInfo::exists(outside.filePath("folder/inner.aac")));
        }
    }
}

TEST_F(OwnedPathsTest, DeletesAnOwnedFileOnlyWhileItIsTheFileThatWasSeen)
{
    const OwnedPaths owned(root());
    const QString path = at("media_inbox/x.m4a");
    write(path);
    paths::FileStamp seen;
    ASSERT_EQ(owned.stat(path, &seen), paths::BelowOutcome::done);
    paths::FileStamp other = seen;
    // One byte more than the seen size is enough to make the stamp differ from the file on disk.
    other.size += 1;
    EXPECT_EQ(owned.deleteFile(path, other), paths::BelowOutcome::refused);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(owned.deleteFile(path, seen), paths::BelowOutcome::done);
    EXPECT_FALSE(QFileInfo::exists(path));
    // The path is still an owned one, so an absent file reports missing rather than refused.
    EXPECT_EQ(owned.deleteFile(path), paths::BelowOutcome::missing);
}

} // namespace
} // namespace tavoni
