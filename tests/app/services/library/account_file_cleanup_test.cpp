/*
 * Runs AccountFileCleanup over real files in a temporary folder and checks what is left on disk. A
 * clear lists an account's files in a journal with their size and times, and only then deletes
 * them; a retry starts from a journal that is already there. The fixture plants files and
 * journals, swaps in links, folders or a FIFO, and supplies the set of protected paths through a
 * coroutine that the clean-up calls. Log lines go to a list, since a journal that is set aside
 * shows itself there as well as on disk.
 */
#include "app/services/library/account_file_cleanup.h"
#include "platform/log/log.h"
#include "platform/paths/files_below.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavoni {
namespace {

using test::await;

// Folders directly under the documents folder that a clear may empty. Files elsewhere in
// documents, such as unlisted/file.txt, stay.
const QStringList documentTops = { "audio_cache", "audio", "recordings", "results" };

/// A Documents folder with the files an account leaves behind, and a folder outside it.
class AccountFileCleanupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sink holds a pointer to this fixture, so TearDown must replace it before the fixture
        // is destroyed.
        log::setSink([this](const QString &line) { logged.append(line); });
    }
    void TearDown() override { log::setSink({}); }

    QString docs() const { return dir.filePath("documents"); }
    QString outside() const { return dir.filePath("outside"); }
    QString at(const QString &relative) const { return docs() + "/" + relative; }
    QString journal() const { return at(AccountFileCleanup::journalName); }

    // Creates missing parent folders and overwrites a file already there. A failed ASSERT returns
    // only from this helper, and the calling test goes on. The bytes are on disk at return,
    // because the QFile closes as it leaves scope.
    void file(const QString &path, const QByteArray &bytes = "data")
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    /// A journal as an interrupted run leaves it, listing the files as they are now.
    void givenJournal(const QStringList &relativePaths)
    {
        QJsonArray entries;
        for (const QString &relative : relativePaths) {
            paths::FileStamp stamp;
            // The result is not checked, so a path without a file, such as audio/gone.m4a, still
            // gets an entry.
            paths::statFileBelow(docs(), relative, &stamp);
            // JSON numbers are doubles, exact for whole numbers up to 2^53, about 9.0e15. A
            // present-day count of microseconds since 1970 is about 1.8e15, so the stamp survives
            // the round trip unchanged.
            entries.append(QJsonObject { { "owner", "leaver" }, { "path", relative }, { "size", double(stamp.size) },
                { "modified", double(stamp.modifiedMicros) }, { "changed", double(stamp.changedMicros) } });
        }
        givenJournalText(QJsonDocument(entries).toJson());
    }
    void givenJournalText(const QByteArray &text) { file(journal(), text); }

    // A missing journal and one that is not a JSON array both give an empty array, so tests that
    // need the file gone check for the file itself.
    QJsonArray journalEntries() const
    {
        QFile f(journal());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).array();
    }

    static ProtectedPathsSource protecting(QSet<QString> paths)
    {
        // The coroutine reads paths from the lambda object, not from its own frame, so the source
        // must outlive the task it returns. The default arguments below meet this, as a temporary
        // lives until the whole call that awaits the run has ended.
        return [paths]() -> QCoro::Task<QSet<QString>> { co_return paths; };
    }

    void clear(const ProtectedPathsSource &protectedPaths = protecting({}))
    {
        // Waits for the whole run and rethrows its failure. The sample_lecture id is what keeps
        // results/sample_lecture, which no protected path covers.
        await(cleanup.clear(docs(), QStringLiteral("leaver"), { "sample_lecture" }, protectedPaths, documentTops));
    }
    void retry(const ProtectedPathsSource &protectedPaths = protecting({}))
    {
        // A retry gets neither owner nor folder list; what it may delete comes from the journal
        // and its own bounds.
        await(cleanup.retry(docs(), protectedPaths));
    }

    QTemporaryDir dir;
    AccountFileCleanup cleanup;
    QStringList logged;
};

TEST_F(AccountFileCleanupTest, ASignOutDeletesTheAccountsFilesAndSparesProtectedAndKeptOnes)
{
    const QStringList gone = { "audio_cache/l1.m4a", "audio/l2.m4a", "audio/nested/deep/l3.m4a",
        "results/l1/notes.json", "recordings/old.m4a" };
    // Each path stays for its own reason. Protecting upload.m4a also spares its .pending.json and
    // .capture.json companions, protecting the folder recordings/asset covers part.bin inside it,
    // sample_lecture is a kept id, and unlisted is not among the folders to empty.
    const QStringList kept
        = { "recordings/upload.m4a", "recordings/upload.m4a.pending.json", "recordings/upload.m4a.capture.json",
              "recordings/asset/part.bin", "results/sample_lecture/script.json", "unlisted/file.txt" };
    for (const QString &path : gone + kept)
        file(at(path));
    // The link is made before its target folder exists; the next line creates it. A listing that
    // followed the link would reach victim.txt.
    ASSERT_TRUE(QFile::link(outside(), at("audio/link")));
    file(outside() + "/victim.txt");

    // Asked once for the listing, then once per journaled file: from the second call on, the whole list is on
    // disk and nothing is deleted yet.
    QList<QJsonArray> journalWhenAsked;
    QList<bool> allPresentWhenAsked;
    const QSet<QString> protectedPaths = { at("recordings/upload.m4a"), at("recordings/asset") };
    clear([&]() -> QCoro::Task<QSet<QString>> {
        journalWhenAsked.append(journalEntries());
        allPresentWhenAsked.append(
            std::all_of(gone.begin(), gone.end(), [&](auto &p) { return QFile::exists(at(p)); }));
        co_return protectedPaths;
    });

    // Index 1 is read below, so the test has to stop here if the source was asked only once.
    ASSERT_GE(journalWhenAsked.size(), 2);
    // The protected paths are asked for before any journal is written.
    EXPECT_TRUE(journalWhenAsked[0].isEmpty());
    QStringList journaled;
    for (const QJsonValue &entry : journalWhenAsked[1])
        journaled.append(entry.toObject()["path"].toString());
    // The order of the listing is not part of the check, so both sides are sorted.
    journaled.sort();
    QStringList expected = gone;
    expected.sort();
    EXPECT_EQ(journaled, expected);
    EXPECT_TRUE(allPresentWhenAsked[1]);

    for (const QString &path : gone)
        EXPECT_FALSE(QFile::exists(at(path))) << path.toStdString();
    for (const QString &path : kept)
        EXPECT_TRUE(QFile::exists(at(path))) << path.toStdString();
    EXPECT_TRUE(QFile::exists(outside() + "/victim.txt"));
    // Emptied folders go; those still holding something kept stay.
    EXPECT_FALSE(QFileInfo::exists(at("audio/nested")));
    EXPECT_FALSE(QFileInfo::exists(at("results/l1")));
    EXPECT_TRUE(QFileInfo(at("recordings/asset")).isDir());
    // Once nothing is left to delete the journal goes too, so no later run finds old entries.
    EXPECT_FALSE(QFileInfo::exists(journal()));
}

TEST_F(AccountFileCleanupTest, ARetryDeletesOnlyFilesThatStillMatchTheirEntry)
{
    file(at("audio/same.m4a"));
    // The first content has 3 bytes and the later one 11, so the entry fails on size even if both
    // writes fell on the same timestamp.
    file(at("audio/rewritten.m4a"), "old");
    file(at("audio/busy.m4a"));
    givenJournal({ "audio/same.m4a", "audio/rewritten.m4a", "audio/gone.m4a", "audio/busy.m4a" });
    // A later account writes its own file at a listed path.
    ASSERT_TRUE(QFile::remove(at("audio/rewritten.m4a")));
    file(at("audio/rewritten.m4a"), "new account");

    retry(protecting({ at("audio/busy.m4a") }));
    EXPECT_FALSE(QFile::exists(at("audio/same.m4a")));
    EXPECT_TRUE(QFile::exists(at("audio/rewritten.m4a")));
    EXPECT_TRUE(QFile::exists(at("audio/busy.m4a")));
    // Only the file protected now is left for a later run.
    ASSERT_EQ(journalEntries().size(), 1);
    EXPECT_EQ(journalEntries()[0].toObject()["path"].toString(), "audio/busy.m4a");

    // With nothing protected any more, the entry left by the first retry is carried out.
    retry();
    EXPECT_FALSE(QFile::exists(at("audio/busy.m4a")));
    EXPECT_FALSE(QFileInfo::exists(journal()));
}

TEST_F(AccountFileCleanupTest, AFolderSwappedForALinkAfterTheListingDeletesNothingOutside)
{
    file(at("audio/lecture/a.m4a"));
    givenJournal({ "audio/lecture/a.m4a" });
    ASSERT_TRUE(QDir().mkpath(outside()));
    // Moving the folder leaves the size and times of a.m4a as they were, so its stamp still
    // matches the entry. Only refusing to go through the link keeps the file.
    ASSERT_TRUE(QDir().rename(at("audio/lecture"), outside() + "/lecture"));
    ASSERT_TRUE(QFile::link(outside() + "/lecture", at("audio/lecture")));

    retry();
    EXPECT_TRUE(QFile::exists(outside() + "/lecture/a.m4a"));
    // A refused entry is dropped instead of being kept for another run.
    EXPECT_FALSE(QFileInfo::exists(journal()));
}

TEST_F(AccountFileCleanupTest, AnUnreadableJournalOrAnEscapingEntryDeletesNothingOutsideAndBlocksNothing)
{
    file(outside() + "/victim.txt");
    file(at("other/victim.txt"));
    // Each entry matches the file it aims at, so only the bounds can stop it.
    paths::FileStamp victim, inOther;
    paths::statFileBelow(outside(), "victim.txt", &victim);
    paths::statFileBelow(docs(), "other/victim.txt", &inOther);
    const auto entry = [&](const QString &path, const paths::FileStamp &stamp) {
        return QJsonObject { { "path", path }, { "size", double(stamp.size) },
            { "modified", double(stamp.modifiedMicros) }, { "changed", double(stamp.changedMicros) } };
    };
    struct Case
    {
        const char *name;
        QByteArray journal;
    };
    // The first two journals cannot be read as a list. The third is a valid list whose entries
    // climb out with "..", do so behind an allowed folder name, use an absolute path, point at a
    // documents folder that is not to be emptied, name the folder audio itself, are a bare string,
    // or have no stamp.
    const Case cases[] = {
        { "not JSON", "[{\"path\": " },
        { "not a list", R"({"path": "audio/a.m4a"})" },
        { "escaping entries",
            QJsonDocument(
                QJsonArray { entry("../outside/victim.txt", victim), entry("audio/../../outside/victim.txt", victim),
                    entry(outside() + "/victim.txt", victim), entry("other/victim.txt", inOther),
                    entry("audio", victim), QJsonValue("audio/a.m4a"), QJsonObject { { "path", "audio/a.m4a" } } })
                .toJson() },
    };
    for (const Case &c : cases) {
        // The clear at the end of each pass deletes this file, so every case plants it again.
        file(at("audio/a.m4a"));
        givenJournalText(c.journal);
        logged.clear();

        retry();
        EXPECT_TRUE(QFile::exists(outside() + "/victim.txt")) << c.name;
        EXPECT_TRUE(QFile::exists(at("other/victim.txt"))) << c.name;
        EXPECT_FALSE(logged.isEmpty()) << c.name;

        // The next sign-out's clean-up runs as if the bad journal were not there.
        clear();
        EXPECT_FALSE(QFile::exists(at("audio/a.m4a"))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(journal())) << c.name;
        EXPECT_TRUE(QFile::exists(outside() + "/victim.txt")) << c.name;
    }
    EXPECT_TRUE(QFileInfo::exists(at(AccountFileCleanup::setAsideName)));
}

// Only a regular file is ever read as the journal: a FIFO would block the serial queue for good, a folder would fail
// every run, a link hands in a list from elsewhere. A watchdog opens a blocked FIFO's other end, so a run that hung
// ends and the test fails instead of hanging.
TEST_F(AccountFileCleanupTest, WhatIsNotARegularFileAtTheJournalsPathIsSetAsideAndTheNextClearRuns)
{
    file(outside() + "/journal.json");
    struct Case
    {
        const char *name;
        std::function<bool()> plant;
    };
    const Case cases[] = {
        { "a FIFO", [&] { return ::mkfifo(QFile::encodeName(journal()).constData(), 0600) == 0; } },
        { "a folder", [&] { return QDir().mkpath(journal()); } },
        { "a link to a list from elsewhere", [&] { return QFile::link(outside() + "/journal.json", journal()); } },
    };
    for (const Case &c : cases) {
        file(at("audio/a.m4a"));
        file(at("audio/listed.m4a"));
        // The list the link leads to names a file the retry must not touch.
        paths::FileStamp listed;
        paths::statFileBelow(docs(), "audio/listed.m4a", &listed);
        file(outside() + "/journal.json",
            QJsonDocument(
                QJsonArray { QJsonObject { { "path", "audio/listed.m4a" }, { "size", double(listed.size) },
                    { "modified", double(listed.modifiedMicros) }, { "changed", double(listed.changedMicros) } } })
                .toJson());
        // What was set aside in the pass before may be a folder or a single FIFO or link. One call
        // removes the folder, the other the rest.
        QDir(at(AccountFileCleanup::setAsideName)).removeRecursively();
        QFile::remove(at(AccountFileCleanup::setAsideName));
        ASSERT_TRUE(c.plant()) << c.name;
        logged.clear();

        std::atomic<bool> finished = false;
        std::atomic<bool> hung = false;
        std::thread watchdog([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!finished && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (finished)
                return;
            hung = true;
            // If a reader is blocked opening the FIFO, this open releases it and the close gives
            // it end of file. Without a reader, O_NONBLOCK makes the open fail at once instead of
            // blocking the watchdog too.
            const int writer = ::open(QFile::encodeName(journal()).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        });
        // EXPECT and not ASSERT from here to the join: leaving early would destroy a joinable
        // std::thread, which ends the whole process.
        EXPECT_NO_THROW(retry()) << c.name;
        // Nothing is protected and the stamp is fresh, so the file survives only if the planted
        // list was never followed.
        EXPECT_TRUE(QFile::exists(at("audio/listed.m4a"))) << c.name << ": the retry deleted what it listed";
        EXPECT_NO_THROW(clear()) << c.name;
        finished = true;
        watchdog.join();

        EXPECT_FALSE(hung) << c.name;
        EXPECT_TRUE(QFile::exists(outside() + "/journal.json")) << c.name;
        // exists() follows links and answers false for a dangling one, so isSymLink() is asked as
        // well.
        EXPECT_TRUE(QFileInfo(at(AccountFileCleanup::setAsideName)).exists()
            || QFileInfo(at(AccountFileCleanup::setAsideName)).isSymLink())
            << c.name;
        EXPECT_FALSE(logged.filter(QStringLiteral("옆으로 옮겼습니다")).isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(at("audio/a.m4a"))) << c.name << ": the clear after it ran";
        EXPECT_FALSE(QFileInfo::exists(journal()) || QFileInfo(journal()).isSymLink()) << c.name;
    }
}

TEST_F(AccountFileCleanupTest, RunsGoOneAtATimeAndAFailureReachesOnlyItsCaller)
{
    file(at("audio/a.m4a"));
    // Left unanswered, this promise holds the first run in the middle of its work while the second
    // waits.
    async::Promise<QSet<QString>> firstAnswer;
    QStringList asked;
    QCoro::Task<void> first = cleanup.clear(
        docs(), std::nullopt, {},
        [&]() -> QCoro::Task<QSet<QString>> {
            asked.append("first");
            const async::Future<QSet<QString>> answer = firstAnswer.future();
            co_return co_await answer;
        },
        documentTops);
    QCoro::Task<void> second = cleanup.clear(
        dir.filePath("missing"), std::nullopt, {},
        [&]() -> QCoro::Task<QSet<QString>> {
            asked.append("second");
            co_return QSet<QString>();
        },
        documentTops);
    // Lets everything that is ready run. If the runs overlapped, the second source would have been
    // asked by now.
    test::drainEvents();
    EXPECT_EQ(asked, QStringList { "first" });

    // The exception passes through the co_await in the first source into that run's task, and must
    // not reach the second.
    firstAnswer.setException(std::make_exception_ptr(std::runtime_error("asset store closed")));
    EXPECT_THROW(await(std::move(first)), std::runtime_error);
    await(std::move(second));
    EXPECT_EQ(asked, (QStringList { "first", "second" }));
    // Without an answer about protected paths nothing is deleted. The second run worked on another
    // folder and could not have touched this file.
    EXPECT_TRUE(QFile::exists(at("audio/a.m4a")));
}

} // namespace
} // namespace tavoni
