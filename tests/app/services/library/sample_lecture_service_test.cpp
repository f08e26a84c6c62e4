/*
 * Follows the sample lecture from the bundled resources into the data folder, the local database
 * and the preferences, and back out through the static readers. Install tests call
 * ensureInstalled(), then compare files byte for byte with the resources and look at the row, the
 * cached result and the stored version. The chat and quiz doubles record calls, which separates an
 * upgrade, where both are cleared, from a repair, where neither is touched. Tests of a later run
 * start from installedEarlier(), and must alter files after it because it performs a real install
 * itself.
 */
#include "app/data/lecture_entity.h"
#include "app/data/lecture_result_entity.h"
#include "app/models/sample_lecture_id.h"
#include "app/services/chat/chat_services.h"
#include "app/services/library/queued_edit.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/services/quiz/quiz_services.h"
#include "tests/app/data/local_database_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace tavoni {
namespace {

using test::await;

// Keeps the lecture ids given to clearLecture in call order, so a test sees both which chat was
// cleared and how often. The other overrides leave no trace.
class CountingChat final : public ChatServices
{
public:
    QCoro::Task<void> clearLecture(QString lectureId) override
    {
        cleared.append(lectureId);
        co_return;
    }
    void invalidateChatProvider() override { }
    QCoro::Task<bool> openConversation(QString, QString) override { co_return false; }
    void invalidateLectureChats(QString) override { }
    QStringList cleared;
};

// Counts sample resets. Its queries answer with empty sets and the guard it hands out accepts each
// time, so nothing else here influences the install.
class CountingQuizzes final : public QuizServices
{
public:
    RefreshTicket captureAllRefresh() override { return {}; }
    QuizServerListMark markBeforeServerList() override { return {}; }
    std::function<bool()> serverListGuard(QString, QuizServerListMark) override
    {
        return [] { return true; };
    }
    QCoro::Task<QSet<QString>> lectureIdsWithWrongAnswers(QStringList) override { co_return QSet<QString>(); }
    QCoro::Task<void> replaceWrongAnswersFromServer(
        QString, QJsonArray, std::function<bool()>, QList<QueuedEdit>) override
    {
        co_return;
    }
    QCoro::Task<QSet<QString>> purgeLecture(QString) override { co_return QSet<QString>(); }
    QCoro::Task<void> resetSample() override
    {
        // A counter rather than a flag, so two upgrade runs would show as 2.
        ++resets;
        co_return;
    }
    void invalidateQuizProvider() override { }
    void invalidateQuizAnswerUiProvider() override { }
    int resets = 0;
};

// The install over a fresh data root and the real local database.
class SampleLectureServiceTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
    }

    QString installed(const QString &name) const { return SampleLectureService::installedFolder() + "/" + name; }

    // A file that cannot be opened gives empty bytes, just like an empty file; a test that cares
    // about absence asks QFile::exists instead.
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Creates the parent folders and replaces earlier content. A failed ASSERT_TRUE leaves this
    // helper, not the calling test, and needs the void return type.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Empty when no row has the sample's id, so callers that dereference it directly depend on an
    // install having run first.
    std::optional<LectureEntity> sampleRow() const
    {
        return LocalDatabase::instance()
            .collection<LectureEntity>()
            .query()
            .where(LectureQueries::serverIdEqualTo(kSampleLectureId))
            .findFirst();
    }

    // A sample installed by an earlier run at `version`, filed in a folder, with a cached result.
    void installedEarlier(qint64 version)
    {
        // A real install provides the files and the row; the steps after it change just what an
        // earlier run would have left different.
        await(service.ensureInstalled());
        LectureEntity row = *sampleRow();
        row.folderId = QStringLiteral("folder-1");
        stored(row);
        // The cached result exists so that a test can tell from the row count whether an install
        // dropped it (0) or left it (1).
        LectureResultEntity result;
        result.serverId = kSampleLectureId;
        result.scriptSegmentsJson = QStringLiteral(R"({"segments":[]})");
        result.sectionsTreeJson = QStringLiteral(R"({"sections":[]})");
        result.cachedAt = time::Instant::fromSeconds(1);
        stored(result);
        // Has to follow the install, which stores its own version, 10, and would overwrite a value
        // set earlier.
        preferences.setInt(SampleLectureService::kVersionKey, version);
        // Forgets calls made during the preparation, so the expectations count from here.
        chat.cleared.clear();
        quizzes.resets = 0;
    }

    CountingChat chat;
    CountingQuizzes quizzes;
    // Declared after chat and quizzes: members are built in declaration order and destroyed in
    // reverse, so both doubles exist for the service's whole life.
    SampleLectureService service { preferences, chat, quizzes };
};

TEST_F(SampleLectureServiceTest, FirstInstallCopiesTheFilesAndWritesTheRow)
{
    // A purge mark left behind must neither stop the install nor survive it; its absence is
    // checked below.
    preferences.setBool(QStringLiteral("sample_lecture_purged"), true);
    EXPECT_FALSE(SampleLectureService::isInstalled());

    await(service.ensureInstalled());

    for (const QString &name : SampleLectureService::resultFiles())
        EXPECT_EQ(bytesOf(installed(name)), bytesOf(":/assets/sample_lecture/" + name)) << name.toStdString();
    // The group and other bits together. Any one of them left on the folder or the script makes
    // the masked value nonzero, while the owner's bits are not looked at.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFileInfo(SampleLectureService::installedFolder()).permissions() & others);
    EXPECT_FALSE(QFileInfo(installed("script.json")).permissions() & others);
    const std::optional<LectureEntity> row = sampleRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, "completed");
    EXPECT_EQ(row->durationSeconds, 845);
    EXPECT_TRUE(row->resultDownloaded);
    EXPECT_EQ(row->sourceType, "youtube");
    EXPECT_FALSE(row->sourceUrl) << "no link is set in this build";
    EXPECT_FALSE(row->folderId);
    EXPECT_TRUE(SampleLectureService::isInstalled());
    EXPECT_EQ(preferences.getInt(SampleLectureService::kVersionKey), 10);
    EXPECT_FALSE(preferences.contains(QStringLiteral("sample_lecture_purged")));
    EXPECT_TRUE(chat.cleared.isEmpty()) << "a first install has no chat to clear";
    EXPECT_EQ(quizzes.resets, 0);
}

// The stored 9 is below the current 10, which forces a copy even though no file is missing.
TEST_F(SampleLectureServiceTest, AnOlderVersionCopiesAgainAndClearsChatAndQuizzes)
{
    installedEarlier(9);
    writeFile(installed("summary.md"), "바뀐 요약");
    // Stands for a file an earlier install left in the folder; copying over the folder is not
    // enough, it has to be gone afterwards.
    writeFile(installed("audio.m4a"), "old");

    await(service.ensureInstalled());

    EXPECT_EQ(bytesOf(installed("summary.md")), bytesOf(":/assets/sample_lecture/summary.md"));
    EXPECT_FALSE(QFile::exists(installed("audio.m4a")));
    EXPECT_EQ(count<LectureResultEntity>(), 0) << "the cached result is rebuilt from the new files";
    EXPECT_EQ(chat.cleared, QStringList { kSampleLectureId });
    EXPECT_EQ(quizzes.resets, 1);
    // The folder the user filed the lecture in survives the upgrade, so the install must carry it
    // over when it writes the row.
    EXPECT_EQ(sampleRow()->folderId, "folder-1");
    EXPECT_EQ(preferences.getInt(SampleLectureService::kVersionKey), 10);
}

TEST_F(SampleLectureServiceTest, TheCurrentVersionCopiesOnlyWhenAFileIsMissing)
{
    installedEarlier(10);
    // The edited text works as a marker: had anything been copied, it would be back to the bundled
    // summary.
    writeFile(installed("summary.md"), "손댄 요약");

    await(service.ensureInstalled());
    EXPECT_EQ(bytesOf(installed("summary.md")), "손댄 요약") << "all files present: nothing is copied";
    EXPECT_EQ(count<LectureResultEntity>(), 1) << "nothing is written";

    // One missing file brings back the whole set, which is why the edited summary.md is also
    // replaced below. The cached result goes with the old files, but chat and quizzes depend on a
    // version change and stay.
    QFile::remove(installed("boxes.json"));
    await(service.ensureInstalled());
    EXPECT_EQ(bytesOf(installed("boxes.json")), bytesOf(":/assets/sample_lecture/boxes.json"));
    EXPECT_EQ(bytesOf(installed("summary.md")), bytesOf(":/assets/sample_lecture/summary.md"));
    EXPECT_EQ(count<LectureResultEntity>(), 0);
    EXPECT_TRUE(chat.cleared.isEmpty()) << "the chat stays";
    EXPECT_EQ(quizzes.resets, 0) << "the quizzes stay";
}

TEST_F(SampleLectureServiceTest, ARowDeletedOnThisDeviceComesBack)
{
    // Version and files are current here, so the deletion mark alone must make the install act.
    installedEarlier(10);
    LectureEntity row = *sampleRow();
    row.localDeletedAt = time::Instant::fromSeconds(5);
    stored(row);

    await(service.ensureInstalled());

    EXPECT_FALSE(sampleRow()->localDeletedAt);
    EXPECT_EQ(sampleRow()->folderId, "folder-1");
}

TEST_F(SampleLectureServiceTest, ConcurrentCallersShareOneRun)
{
    installedEarlier(9);

    // The service is a parameter, so the coroutine frame holds the reference itself and needs
    // nothing from the lambda object.
    const auto both = [](SampleLectureService &service) -> QCoro::Task<void> {
        QCoro::Task<void> first = service.ensureInstalled();
        // A QCoro task starts running when it is called, so the second call is made before the
        // first is awaited.
        QCoro::Task<void> second = service.ensureInstalled();
        co_await std::move(first);
        co_await std::move(second);
    };
    await(both(service));

    EXPECT_EQ(chat.cleared.size(), 1);
    EXPECT_EQ(quizzes.resets, 1);
}

TEST_F(SampleLectureServiceTest, AFailedInstallLeavesTheVersionUnsetAndTheNextCallTriesAgain)
{
    // A plain file named results makes it impossible to create the folder below it, which gives a
    // genuine file system failure.
    writeFile(dataRoot() + "/results", "a file where the folder belongs");

    EXPECT_THROW(await(service.ensureInstalled()), std::runtime_error);
    // The version must stay absent after a failure; a stored 10 would make the half-done install
    // look current.
    EXPECT_FALSE(preferences.contains(SampleLectureService::kVersionKey));
    EXPECT_FALSE(SampleLectureService::isInstalled());

    // The same service object is used again, so a failed run must not be remembered as the shared
    // one.
    QFile::remove(dataRoot() + "/results");
    await(service.ensureInstalled());
    EXPECT_EQ(preferences.getInt(SampleLectureService::kVersionKey), 10);
}

TEST_F(SampleLectureServiceTest, TheInstalledAnswerIsReadOnlyForTheSample)
{
    await(service.ensureInstalled());
    // A folder named after another id must never be read, whatever it holds.
    writeFile(dataRoot() + "/results/other/script.json", R"({"segments":[{"id":1}]})");
    EXPECT_FALSE(SampleLectureService::readInstalledResponse(QStringLiteral("other")));
    // Joined to the results folder this id would lead back to the sample's own files, so the id
    // itself must be compared, not the place it resolves to.
    EXPECT_FALSE(SampleLectureService::readInstalledResponse(QStringLiteral("../results/sample_lecture")));

    const std::optional<QJsonObject> answer = SampleLectureService::readInstalledResponse(kSampleLectureId);
    ASSERT_TRUE(answer);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order the
    // answer was built in.
    EXPECT_EQ(answer->keys(), (QStringList { "notes", "schema_version", "sections", "task_id", "transcripts" }));
    EXPECT_FALSE(answer->value("transcripts").toObject().value("segments").toArray().isEmpty());
    // The boxes travel as the file's text inside a JSON string, not as parsed JSON, so the bytes
    // must match exactly.
    EXPECT_EQ(answer->value("notes").toObject().value("boxes_json").toString().toUtf8(),
        bytesOf(":/assets/sample_lecture/boxes.json"));

    // Missing files do not void the answer: sections falls back to an empty object and the summary
    // to null.
    QFile::remove(installed("sections.json"));
    QFile::remove(installed("summary.md"));
    const QJsonObject partial = *SampleLectureService::readInstalledResponse(kSampleLectureId);
    EXPECT_EQ(partial.value("sections"), QJsonObject());
    EXPECT_TRUE(partial.value("notes").toObject().value("summary_md").isNull());
}

TEST_F(SampleLectureServiceTest, TheBundledReadersAnswerFromTheLibrary)
{
    // No install has run in this test, so these readers must work without the installed folder.
    EXPECT_FALSE(SampleLectureService::readSampleDetailedNotes().isEmpty());
    EXPECT_FALSE(SampleLectureService::readSampleQuizzes().isEmpty());
    const QStringList questions = SampleLectureService::readSuggestedQuestions();
    EXPECT_FALSE(questions.isEmpty());
    // A null QString equals an empty one, so this also rules out blank questions.
    EXPECT_FALSE(questions.contains(QString()));
    EXPECT_TRUE(SampleLectureService::isSample(kSampleLectureId));
    EXPECT_FALSE(SampleLectureService::isSample(std::nullopt));
}

} // namespace
} // namespace tavoni
