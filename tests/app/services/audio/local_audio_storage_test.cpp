/*
 * Checks LocalAudioStorage on real folders, with a table for single behaviours and separate tests
 * for links, refused ids, threads, account changes and failures. For each EdgeCase, `given` lays
 * out the files, `when` calls the store and turns its answer into a string, and the shared test
 * body compares that string and looks for the files that should be there or gone. Two later tests
 * hold a copy in progress through setCopyHook() and a semaphore, so that they can look or act in
 * the middle of it.
 */
#include "platform/paths/files_below.h"
#include "tests/app/services/audio/local_audio_storage_fixture.h"
#include "tests/support/qt_printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>

namespace tavoni::test {
namespace {

// In seconds, as age() takes it. The sweep's limit lies between 86000, at which fresh.m4a is kept,
// and this value, at which old.m4a goes.
constexpr qint64 twoDays = 2 * 86400;

// Paths are shown relative to the data root, which is a temporary folder, so that the table can
// hold fixed strings.
QString shown(const std::optional<QString> &path, const LocalAudioStorageTest &t)
{
    return path ? t.relative(*path) : QStringLiteral("none");
}

// Comparing inodes tells a file left alone from one replaced by a copy with the same bytes. A file
// that cannot be read answers 0, so two missing files compare as equal and the caller must check
// separately that the file exists.
ino_t inodeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QString shown(bool answer)
{
    return answer ? QStringLiteral("true") : QStringLiteral("false");
}

/// One behaviour of the store on real folders: what is on disk first, what is asked, what it answers and which files
/// are there afterwards.
struct EdgeCase
{
    const char *name;
    std::function<void(LocalAudioStorageTest &)> given;
    std::function<QString(LocalAudioStorageTest &)> when;
    QString answer;
    // Relative to the data root. A case that leaves both lists out is decided by its answer and by
    // the check for temporary folders.
    QStringList present;
    QStringList absent;
};

const EdgeCase edgeCases[] = {
    { "owned_original_comes_before_a_cached_copy",
        [](auto &t) {
            // The argument is evaluated first, so the file is written and taken over before it is
            // linked. The link is what ties it to t1, as the name r1 does not carry the lecture's
            // id.
            t.assets.linkLecture(t.ownedOriginal("recordings/r1.m4a", t.owner), t.owner, "t1");
            t.put("audio_cache/t1.m4a");
        },
        [](auto &t) { return shown(await(t.storage.resolve("t1")), t); }, "recordings/r1.m4a" },
    { "m4a_comes_before_mp3_and_aac_and_the_cache_before_the_older_folder",
        [](auto &t) {
            // The expected file is neither the first nor the last one written, so a lookup by age
            // could not give the right answer by chance.
            for (const char *name :
                { "audio_cache/t1.aac", "audio_cache/t1.mp3", "audio_cache/t1.m4a", "audio/t1.m4a" })
                t.put(name);
        },
        [](auto &t) { return shown(await(t.storage.resolve("t1")), t); }, "audio_cache/t1.m4a" },
    { "the_older_folder_comes_before_the_result_folder",
        [](auto &t) {
            t.put("audio/t1.mp3");
            t.put("results/t1/audio.m4a");
        },
        [](auto &t) { return shown(await(t.storage.resolve("t1")), t); }, "audio/t1.mp3" },
    { "the_sample_lecture_plays_the_audio_of_its_result_folder",
        [](auto &t) { t.put("results/sample_lecture/audio.mp3"); },
        [](auto &t) { return shown(await(t.storage.resolve("sample_lecture")), t); },
        "results/sample_lecture/audio.mp3" },
    { "an_upper_case_extension_is_found_and_companions_and_longer_ids_are_not",
        [](auto &t) {
            t.put("audio_cache/t1.MP3");
            // Both this name and t10.m4a begin with "t1", so a lookup that matched by prefix could
            // take either of them.
            t.put("audio_cache/t1.m4a.part");
            t.put("audio_cache/t10.m4a");
        },
        [](auto &t) { return shown(await(t.storage.resolve("t1")), t); }, "audio_cache/t1.MP3" },
    { "nothing_found_is_none", [](auto &t) { t.put("audio_cache/t10.m4a"); },
        [](auto &t) { return shown(await(t.storage.resolve("t1")), t); }, "none" },
    { "an_extension_gets_its_dot_once_and_an_odd_one_falls_back", [](auto &) {},
        [](auto &t) {
            // fileForSave() just answers a path: afterwards the audio_cache folder exists but
            // t1.mp3 does not.
            QStringList files;
            // The first three are kept, with one dot and their own case. The other six fall back
            // to m4a: nothing, a lone dot, a path, a space inside, eleven letters and a letter
            // outside ASCII.
            for (const char *extension :
                { "mp3", ".mp3", ".MP3", "", ".", "../x", "m p3", "abcdefghijk", "ab\xc3\xa9" })
                files << t.relative(await(t.storage.fileForSave("t1", QString::fromUtf8(extension))));
            return files.join(' ');
        },
        "audio_cache/t1.mp3 audio_cache/t1.mp3 audio_cache/t1.MP3 audio_cache/t1.m4a audio_cache/t1.m4a "
        "audio_cache/t1.m4a audio_cache/t1.m4a audio_cache/t1.m4a audio_cache/t1.m4a",
        { "audio_cache" }, { "audio_cache/t1.mp3" } },
    { "a_saved_copy_keeps_an_upper_case_extension_and_is_found", [](auto &t) { t.put("incoming/lecture.MP3"); },
        [](auto &t) {
            // Saved in a statement of its own, because the operands of + may be evaluated in
            // either order and resolve() has to come after the save.
            const bool kept = await(t.storage.save(t.path("incoming/lecture.MP3"), "t1"));
            return shown(kept) + ' ' + shown(await(t.storage.resolve("t1")), t);
        },
        "true audio_cache/t1.MP3", { "incoming/lecture.MP3", "audio_cache/t1.MP3" } },
    { "a_saved_copy_of_a_file_without_extension_is_m4a", [](auto &t) { t.put("incoming/lecture"); },
        [](auto &t) { return shown(await(t.storage.save(t.path("incoming/lecture"), "t1"))); }, "true",
        { "audio_cache/t1.m4a" } },
    { "a_pdf_is_not_kept", [](auto &t) { t.put("incoming/notes.pdf"); },
        [](auto &t) { return shown(await(t.storage.save(t.path("incoming/notes.pdf"), "t1"))); }, "false", {},
        { "audio_cache/t1.pdf", "audio_cache/t1.m4a" } },
    { "saving_the_target_itself_copies_nothing", [](auto &t) { t.put("audio_cache/t1.m4a"); },
        [](auto &t) {
            const ino_t before = inodeOf(t.path("audio_cache/t1.m4a"));
            // The target is named by a detour through audio/.., so comparing the two paths as
            // plain strings would not show that they are the same file.
            const bool kept = await(t.storage.save(t.path("audio/../audio_cache/t1.m4a"), "t1"));
            return shown(kept) + (inodeOf(t.path("audio_cache/t1.m4a")) == before ? " same" : " copied");
        },
        "true same", { "audio_cache/t1.m4a" } },
    { "an_owned_original_is_linked_not_copied", [](auto &t) { t.ownedOriginal("recordings/r1.m4a", t.owner); },
        [](auto &t) {
            // The file is already an owned original, so save() answers true by linking it to t1,
            // and not even the audio_cache folder is created.
            const bool kept = await(t.storage.save(t.path("recordings/r1.m4a"), "t1"));
            return shown(kept) + ' ' + shown(await(t.storage.resolve("t1")), t);
        },
        "true recordings/r1.m4a", { "recordings/r1.m4a" }, { "audio_cache/t1.m4a", "audio_cache" } },
    { "deleting_a_lecture_whose_only_audio_is_its_result_frees_nothing", [](auto &t) { t.put("results/t1/audio.m4a"); },
        [](auto &t) { return QString::number(await(t.storage.deleteAudio("t1"))); }, "0", { "results/t1/audio.m4a" } },
    { "deleting_frees_the_cached_copy_but_never_a_protected_one",
        [](auto &t) {
            // Each file holds five bytes, and deleteAudio() answers the bytes it freed: 5 for t1,
            // and 0 for t2, whose file an upload still needs.
            t.put("audio_cache/t1.m4a", "12345");
            t.put("audio/t2.m4a", "12345");
            t.activeUpload("audio/t2.m4a");
        },
        [](auto &t) {
            return QString::number(await(t.storage.deleteAudio("t1"))) + ' '
                + QString::number(await(t.storage.deleteAudio("t2")));
        },
        "5 0", { "audio/t2.m4a" }, { "audio_cache/t1.m4a" } },
    { "purging_t1_deletes_its_audio_and_companions_but_not_t10",
        [](auto &t) {
            for (const char *name : { "audio_cache/t1.m4a", "audio_cache/t1.m4a.part", "audio_cache/t1.m4a.mime",
                     "audio_cache/t1.m4a.prefetch.part", "audio_cache/t10.m4a", "audio/t1.mp3", "audio/t10.mp3",
                     "audio/t1.wav", "results/t1/audio.m4a" })
                t.put(name);
            // The file belongs to t1 and would go with the rest; the upload job is what keeps it.
            // The audio in the result folder stays without such protection, because a purge leaves
            // that folder alone.
            t.activeUpload("audio/t1.wav");
        },
        [](auto &t) {
            await(t.storage.purgeLecture("t1"));
            return QStringLiteral("done");
        },
        "done", { "audio_cache/t10.m4a", "audio/t10.mp3", "audio/t1.wav", "results/t1/audio.m4a" },
        { "audio_cache/t1.m4a", "audio_cache/t1.m4a.part", "audio_cache/t1.m4a.mime",
            "audio_cache/t1.m4a.prefetch.part", "audio/t1.mp3" } },
    { "the_recordings_sweep_deletes_day_old_files_without_sidecar_or_protection",
        [](auto &t) {
            for (const char *name : { "recordings/old.m4a", "recordings/waiting.m4a",
                     "recordings/waiting.m4a.pending.json", "recordings/uploading.m4a", "recordings/asset.m4a" })
                t.put(name);
            // Owned by u2 while u1 is the active account, so the protection of an asset does not
            // hang on who is signed in.
            t.ownedOriginal("recordings/asset.m4a", "u2");
            t.activeUpload("recordings/uploading.m4a");
            // The ages are set last because ownedOriginal() writes its file again. Set earlier,
            // asset.m4a would be fresh and survive for its age, not for being an asset.
            for (const char *name : { "recordings/old.m4a", "recordings/waiting.m4a",
                     "recordings/waiting.m4a.pending.json", "recordings/uploading.m4a", "recordings/asset.m4a" })
                t.age(name, twoDays);
            t.put("recordings/fresh.m4a");
            // 400 seconds short of a full day of 86400.
            t.age("recordings/fresh.m4a", 86000);
        },
        [](auto &t) {
            await(t.storage.sweepOldRecordings());
            return QStringLiteral("done");
        },
        "done",
        { "recordings/waiting.m4a", "recordings/waiting.m4a.pending.json", "recordings/uploading.m4a",
            "recordings/asset.m4a", "recordings/fresh.m4a" },
        { "recordings/old.m4a" } },
    { "sign_out_keeps_the_sample_lecture_an_active_upload_and_an_asset",
        [](auto &t) {
            for (const char *name : { "results/sample_lecture/audio.mp3", "results/t1/audio.m4a", "audio_cache/t1.m4a",
                     "audio/t2.mp3", "recordings/uploading.m4a" })
                t.put(name);
            t.activeUpload("recordings/uploading.m4a");
            t.ownedOriginal("recordings/asset.m4a", "u2");
        },
        [](auto &t) {
            // The second argument names the lectures to keep: the result of sample_lecture stays,
            // while that of t1 goes together with the cached copies.
            await(t.storage.clearUserData(t.owner, { QStringLiteral("sample_lecture") }));
            return QStringLiteral("done");
        },
        "done", { "results/sample_lecture/audio.mp3", "recordings/uploading.m4a", "recordings/asset.m4a" },
        { "results/t1/audio.m4a", "audio_cache/t1.m4a", "audio/t2.mp3" } },
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const EdgeCase &edge, std::ostream *out)
{
    *out << edge.name;
}

class LocalAudioStorageEdgeCaseTest : public LocalAudioStorageTest, public ::testing::WithParamInterface<EdgeCase>
{
};

TEST_P(LocalAudioStorageEdgeCaseTest, answers_and_leaves_the_files_as_described)
{
    const EdgeCase &edge = GetParam();
    edge.given(*this);

    EXPECT_EQ(edge.when(*this), edge.answer);
    for (const QString &name : edge.present)
        EXPECT_TRUE(exists(name)) << name.toStdString() << " is gone";
    for (const QString &name : edge.absent)
        EXPECT_FALSE(exists(name)) << name.toStdString() << " is still there";
    // Folders with this prefix hold a copy while it is being made, so none may remain once the
    // call has answered.
    EXPECT_FALSE(everything().join('\n').contains(QStringLiteral(".preserve-")));
}

// The names become part of the test names, where GoogleTest accepts only ASCII letters, digits and
// underscores and wants each one to be unique. A new case has to keep to that.
INSTANTIATE_TEST_SUITE_P(OnRealFolders, LocalAudioStorageEdgeCaseTest, ::testing::ValuesIn(edgeCases),
    [](const ::testing::TestParamInfo<EdgeCase> &info) { return std::string(info.param.name); });

TEST_F(LocalAudioStorageTest, the_recordings_sweep_never_follows_a_link_out_of_the_data_folder)
{
    QTemporaryDir elsewhere;
    writeBytes(elsewhere.filePath(QStringLiteral("old.m4a")), "someone else's");
    ASSERT_TRUE(QFile::link(elsewhere.path(), path(QStringLiteral("recordings"))));
    // The path runs through the link, so this ages the file outside. Left fresh, it would be
    // spared for its age and the test would prove nothing.
    age(QStringLiteral("recordings/old.m4a"), 2 * 86400);

    await(storage.sweepOldRecordings());

    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("old.m4a"))));
}

// A copy into the cache cut short by the end of the process leaves its temporary folder; a link of that name is
// nobody's leftover.
TEST_F(LocalAudioStorageTest, the_start_up_sweep_removes_what_an_interrupted_copy_left_in_the_cache)
{
    QTemporaryDir elsewhere;
    writeBytes(elsewhere.filePath(QStringLiteral("kept.m4a")), "someone else's");
    // Just written, so a leftover goes at once, unlike a recording, which is given time. For the
    // link below, the test checks only that its target survives, not whether the link itself
    // stays.
    put(QStringLiteral("audio_cache/.preserve-a1B2c3/audio"));
    put(QStringLiteral("audio_cache/t1.m4a"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), path(QStringLiteral("audio_cache/.preserve-link"))));

    await(storage.sweepOldRecordings());

    EXPECT_FALSE(exists(QStringLiteral("audio_cache/.preserve-a1B2c3")));
    EXPECT_TRUE(exists(QStringLiteral("audio_cache/t1.m4a")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("kept.m4a"))));
}

TEST_F(LocalAudioStorageTest, an_id_that_is_not_one_plain_name_touches_nothing)
{
    // Files that each refused id would reach if it were used as given.
    for (const char *name : { "audio_cache/.m4a", "audio_cache/..m4a", "audio_cache/.hidden.m4a", "audio_cache/a/b.m4a",
             "audio_cache/a\\b.m4a", "audio/x.m4a", "x.m4a", "x/audio.m4a", "results/a/b/audio.m4a",
             "incoming/new.m4a" })
        put(name);
    // Names and contents are both listed, so a file created, removed or changed by a refused id
    // would show.
    const QStringList before = everything();

    // Used as given, the empty id would reach audio_cache/.m4a, "a/b" would reach
    // audio_cache/a/b.m4a, and "../x" would leave the cache folder for x.m4a.
    for (const char *id : { "", ".", "..", "../x", "a/b", "a\\b", "t\n1" }) {
        SCOPED_TRACE(id);
        const QString taskId = QString::fromUtf8(id);
        // Looking up and deleting answer as if the lecture had no audio; the two calls that
        // prepare or make a copy throw.
        EXPECT_EQ(await(storage.resolve(taskId)), std::nullopt);
        EXPECT_EQ(await(storage.deleteAudio(taskId)), 0);
        await(storage.purgeLecture(taskId));
        EXPECT_THROW(await(storage.fileForSave(taskId, "m4a")), AudioStorageError);
        EXPECT_THROW(await(storage.save(path("incoming/new.m4a"), taskId)), AudioStorageError);
        EXPECT_EQ(everything(), before);
    }
}

TEST_F(LocalAudioStorageTest, a_save_over_an_older_copy_replaces_it)
{
    put("incoming/first.m4a", "first");
    put("incoming/second.m4a", "second take");

    EXPECT_TRUE(await(storage.save(path("incoming/first.m4a"), "t1")));
    EXPECT_TRUE(await(storage.save(path("incoming/second.m4a"), "t1")));

    EXPECT_EQ(readBytes(path("audio_cache/t1.m4a")), "second take");
    // Hidden entries are listed too, since a temporary folder left by the copy would start with a
    // dot.
    EXPECT_EQ(QDir(path("audio_cache")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({ "t1.m4a" }));
    EXPECT_EQ(readBytes(path("incoming/second.m4a")), "second take");
}

TEST_F(LocalAudioStorageTest, a_kept_copy_is_written_off_the_calling_thread_and_answered_once_it_is_whole)
{
    QByteArray recording(8 << 20, Qt::Uninitialized);
    // The values run 0, 131, 11, 142 and so on, and repeat every 251 bytes. That period does not
    // line up with blocks whose size is a power of two, so a lost, doubled or swapped block would
    // change the content.
    for (qsizetype i = 0; i < recording.size(); ++i)
        recording[i] = char(i * 131 % 251);
    put("incoming/lecture.wav", recording);
    // Atomic because the hook sets it on the copying thread while the test polls it on its own.
    std::atomic<QThread *> copier = nullptr;
    QSemaphore go;
    // Bounded, so that a copy on the calling thread fails the test instead of hanging it.
    storage.setCopyHook([&] {
        copier = QThread::currentThread();
        go.tryAcquire(1, 3000);
    });

    // Started but not awaited, so that the test can look at the task while the hook holds the
    // copy.
    QCoro::Task<bool> saving = storage.save(path("incoming/lecture.wav"), "t1");
    ASSERT_TRUE(spinUntil([&] { return copier.load() != nullptr; }));
    EXPECT_NE(copier.load(), QThread::currentThread());
    // Lets queued events run first, so that an answer given too early would have arrived before
    // the check.
    drainEvents();
    EXPECT_FALSE(saving.isReady()) << "no answer before the copy is done";
    go.release();

    EXPECT_TRUE(await(std::move(saving)));
    EXPECT_EQ(readBytes(path("audio_cache/t1.wav")), recording);
    EXPECT_EQ(QDir(path("audio_cache")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({ "t1.wav" }));
}

TEST_F(LocalAudioStorageTest, a_copy_that_lands_after_its_account_left_is_removed_and_answered_false)
{
    const struct
    {
        const char *name;
        std::function<void(LocalAudioStorageTest &)> leave;
    } cases[] = {
        { "signed out", [](auto &t) { t.scope.beginQuiesce(t.owner); } },
        { "switched to another account", [](auto &t) { t.scope.activate(QStringLiteral("u2")); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has ended or replaced the active account, so u1 has to be active again
        // before the next save starts.
        scope.activate(owner);
        put("incoming/lecture.m4a", "the leaving account's audio");
        std::atomic<bool> copying = false;
        QSemaphore go;
        storage.setCopyHook([&] {
            copying = true;
            go.tryAcquire(1, 3000);
        });

        QCoro::Task<bool> saving = storage.save(path("incoming/lecture.m4a"), "t1");
        ASSERT_TRUE(spinUntil([&] { return copying.load(); }));
        // The account leaves after the copy has begun and before the hook lets it go on, so the
        // save has to notice the change after its start.
        c.leave(*this);
        go.release();

        EXPECT_FALSE(await(std::move(saving)));
        // The folder itself may stay, but nothing may be in it; a folder that does not exist lists
        // as empty too.
        EXPECT_EQ(
            QDir(path("audio_cache")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        EXPECT_EQ(await(storage.resolve("t1")), std::nullopt);
        // The hook refers to `copying` and `go`, which end with this pass of the loop, so it must
        // not stay installed.
        storage.setCopyHook({});
    }
}

TEST_F(LocalAudioStorageTest, a_failed_save_passes_the_error_on_and_leaves_the_target_as_it_was)
{
    put("incoming/new.m4a", "new");
    // Writing a file inside makes t1.m4a itself a folder, so the copy cannot take that name.
    put("audio_cache/t1.m4a/inside", "a folder stands where the copy goes");

    EXPECT_THROW(await(storage.save(path("incoming/new.m4a"), "t1")), AudioStorageError);

    EXPECT_EQ(QDir(path("audio_cache")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({ "t1.m4a" }));
    EXPECT_EQ(readBytes(path("audio_cache/t1.m4a/inside")), "a folder stands where the copy goes");
    EXPECT_EQ(readBytes(path("incoming/new.m4a")), "new");
}

TEST_F(LocalAudioStorageTest, the_retry_finishes_an_earlier_sign_out_but_spares_what_an_upload_needs_now)
{
    put("audio_cache/t1.m4a");
    put("recordings/uploading.m4a");
    QJsonArray entries;
    // The journal is written by hand, with each entry carrying the file's present size and times.
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, about 9.0e15;
    // present-day microsecond times are near 1.8e15 and fit.
    for (const QString &name : { QStringLiteral("audio_cache/t1.m4a"), QStringLiteral("recordings/uploading.m4a") }) {
        paths::FileStamp stamp;
        ASSERT_EQ(paths::statFileBelow(dataRoot(), name, &stamp), paths::BelowOutcome::done);
        entries.append(QJsonObject { { "owner", "u1" }, { "path", name }, { "size", double(stamp.size) },
            { "modified", double(stamp.modifiedMicros) }, { "changed", double(stamp.changedMicros) } });
    }
    writeBytes(path(AccountFileCleanup::journalName), QJsonDocument(entries).toJson());
    // The job is added after the journal entry exists, so the file was already due for deletion
    // when an upload came to need it.
    activeUpload("recordings/uploading.m4a");

    await(storage.retryPendingUserFiles());

    EXPECT_FALSE(exists("audio_cache/t1.m4a"));
    EXPECT_TRUE(exists("recordings/uploading.m4a"));
    // The spared file stays listed in the journal, so its clean-up is still on record after this
    // retry.
    EXPECT_TRUE(readBytes(path(AccountFileCleanup::journalName)).contains("recordings/uploading.m4a"));
}

} // namespace
} // namespace tavoni::test
