#include "app/data/study_check_entity.h"
#include "app/services/book/book_services.h"
#include "app/services/library/lecture_data_purge.h"
#include "app/services/session/purged_lectures.h"
#include "platform/log/log.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/support/recording_neighbours.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace tavoni {
namespace {

using test::await;

// Records the two calls a purge makes on books in the journal shared with the other neighbours.
// The picker and upload sheet answer with nothing.
class RecordingBooks final : public BookServices
{
public:
    explicit RecordingBooks(test::NeighbourJournal &journal)
        : j(journal)
    {
    }
    QCoro::Task<void> evictBook(QString lectureId) override { return j.step("Book.evictBook", { lectureId }); }
    QCoro::Task<void> purge(QString lectureId) override { return j.step("Book.purge", { lectureId }); }
    QCoro::Task<std::optional<PickedPdf>> pickPdfForImport(QObject *) override { co_return std::nullopt; }
    QCoro::Task<std::optional<BookUploadChoice>> showBookUploadSheet(
        QObject *, std::int64_t, QString, QString, int) override
    {
        co_return std::nullopt;
    }

private:
    test::NeighbourJournal &j;
};

/// A fresh task id per case: the set of purged lectures lives for the whole run.
QString newLectureId()
{
    // Braces would change the form of the id, and ids of another form are not purged.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

class LectureDataPurgeTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        log::setSink([this](const QString &line) { logged.append(line); });
    }
    void TearDown() override
    {
        // The sink points to this fixture, so it is removed before the base class tears down.
        log::setSink({});
        LocalDatabaseTest::TearDown();
    }

    LecturePurgeNeighbours neighbours()
    {
        return { .clearCachedResults =
                     [this](const QString &id) {
                         // This is the first step of a purge, so whether the lecture is marked at
                         // this moment shows that marking comes before any clearing.
                         n.journal.note("Results.clearCache", { id });
                         markedBeforeFirstStep = PurgedLectures::contains(id);
                     },
            .quizzes = &n.quizzes,
            .library = &n.library,
            .chat = &n.chat,
            .books = &books,
            .playback = &n.playback,
            .audio = &n.audioStorage,
            .uploads = &n.uploads };
    }

    /// Every step's call for `id`; the queue step drops the lecture's entries and those of `sessions` ("+"-joined).
    static QStringList allSteps(const QString &id, const QString &sessions)
    {
        // The order of the list is part of the check. For an id X and sessions "s 1" the third
        // entry reads Library.dropForLecture(X,s 1), so the quiz step has to run before it to
        // supply the sessions.
        QStringList steps = { "Results.clearCache(" + id + ")", "Quiz.purgeLecture(" + id + ")",
            "Library.dropForLecture(" + id + "," + sessions + ")" };
        steps << "Chat.clearLecture(" + id + ")"
              << "Book.evictBook(" + id + ")"
              << "Book.purge(" + id + ")"
              << "Playback.purgeLecture(" + id + ")"
              << "AudioStorage.purgeLecture(" + id + ")"
              << "Upload.discardByServerTaskId(" + id + ")";
        return steps;
    }

    test::RecordingNeighbours n;
    // Holds a reference to the journal in n, so n must stay declared above it.
    RecordingBooks books { n.journal };
    LectureDataPurge purge { [this] { return neighbours(); } };
    QStringList logged;
    bool markedBeforeFirstStep = false;
};

TEST_F(LectureDataPurgeTest, ThePurgeMarksTheLectureFirstThenClearsEveryKindOfItsData)
{
    const QString id = newLectureId();
    // The study check row lives in the database and has no journal entry, so its removal is
    // checked by a query.
    stored(StudyCheckEntity::of(id, { 1, 2 }, std::nullopt));
    n.quizzes.purgedSessionIds = { "s 1" };

    await(purge.purgeLectureLocalData(id));

    EXPECT_TRUE(markedBeforeFirstStep);
    EXPECT_EQ(n.journal.entries, allSteps(id, "s 1"));
    EXPECT_FALSE(StudyCheckQueries::ofLecture(LocalDatabase::instance(), id));
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(LectureDataPurgeTest, AFailingStepIsLoggedWithItsLabelAndTheOthersStillRun)
{
    struct Case
    {
        const char *failing;
        const char *label;
    };
    const Case cases[] = {
        { "Results.clearCache", "결과물" },
        { "Quiz.purgeLecture", "퀴즈·오답" },
        { "Library.dropForLecture", "대기열" },
        { "Chat.clearLecture", "채팅" },
        { "Book.evictBook", "책 쪽 그림" },
        { "Book.purge", "책" },
        { "Playback.purgeLecture", "재생 기록" },
        { "AudioStorage.purgeLecture", "음성 파일" },
        { "Upload.discardByServerTaskId", "업로드 장부" },
    };
    n.quizzes.purgedSessionIds = { "s1" };
    for (const Case &c : cases) {
        const QString id = newLectureId();
        n.journal.entries.clear();
        // A step made to fail still notes its call first, which is why the full list is expected
        // even here.
        n.journal.failing = { c.failing };
        logged.clear();

        EXPECT_NO_THROW(await(purge.purgeLectureLocalData(id))) << c.failing;

        // Exactly one line: the failure is logged once, and no other step fails because of it.
        EXPECT_EQ(logged,
            QStringList { QStringLiteral("[purge] 영구 삭제 중 %1 정리 실패: %2 failed").arg(c.label, c.failing) })
            << c.failing;
        // A failed quiz step gives the queue step no session ids.
        EXPECT_EQ(n.journal.entries, allSteps(id, QString(c.failing) == "Quiz.purgeLecture" ? "" : "s1")) << c.failing;
    }
}

TEST_F(LectureDataPurgeTest, OnlyIdsOfTheTaskIdFormArePurged)
{
    // The last id begins with a well-formed UUID, so the check has to cover the whole string; a
    // matching start is not enough.
    for (const QString &id : { QString(), QStringLiteral(".."), QStringLiteral("lecture"),
             QStringLiteral("0b7c2f9e-1d3a-4c5b-8e6f-7a8b9c0d1e2f/..") }) {
        await(purge.purgeLectureLocalData(id));
        EXPECT_FALSE(PurgedLectures::contains(id)) << id.toStdString();
    }
    // A refused id reaches no step at all, so nothing is deleted under a path made from it.
    EXPECT_TRUE(n.journal.entries.isEmpty());
}

} // namespace
} // namespace tavoni
