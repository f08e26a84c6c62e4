#include "app/core/account_boundary.h"
#include "app/providers/intro_tour_counters.h"
#include "app/providers/navigation_state.h"
#include "app/providers/quiz/quiz_answer_ui.h"
#include "app/providers/quiz/quiz_providers.h"
#include "app/services/api/api_client.h"
#include "app/services/library/lecture_data_purge.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/sync_service.h"
#include "app/services/telemetry/telemetry_services.h"
#include "app/startup/quiz_install.h"
#include "app/startup/sync_service_seams.h"
#include "platform/ids/random_source.h"
#include "platform/state/container.h"
#include "platform/state/overrides.h"
#include "platform/time/clock.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/fakebackend/fake_quiz_routes.h"
#include "tests/support/recording_neighbours.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace tavoni {
namespace {

using test::await;

/// The offline edit queue with nothing queued.
class EmptyQueue final : public SyncQueueSnapshot
{
public:
    QCoro::Task<QList<QueuedEdit>> pendingEdits() override { co_return QList<QueuedEdit>(); }
};

/// No tour to count for.
class UncountedTour final : public IntroTourCounters
{
public:
    void recordChatSend(const QString &) override { }
    void recordQuizAnswer(const QString &) override { }
};

/// The run's quizzes as the composition root installs them, in a container of their own, over the real database.
class QuizInstallTest : public test::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        // Registers a pointer to a fixture member for the whole process, which is why TearDown has
        // to clear it.
        setAccountBoundary(&boundary);
        boundary.setAccountId(user);
        state::Overrides overrides;
        quizzes.install(overrides);
        container = std::make_unique<state::Container>(std::move(overrides));
    }
    void TearDown() override
    {
        // The container goes first, while the boundary, the database and the quizzes it was built
        // from still exist. The later steps then undo SetUp in reverse.
        container.reset();
        setAccountBoundary(nullptr);
        LocalDatabaseTest::TearDown();
    }

    QuizServices &served() { return *container->read(quizServicesProvider)->get(); }
    QuizRepository &repository() { return *container->read(quizRepositoryProvider)->get(); }

    ManualAccountBoundary boundary;
    test::SignedInLibrary server;
    // Read from server during construction, so server must stay declared above it. The same holds
    // for routes.
    const QString user = QString::fromStdString(server.user);
    fakebackend::FakeQuizRoutes routes { server.backend, server.service, server.library };
    prefs::MemoryPreferences store;
    time::SystemClock clock;
    ids::SystemRandomSource random;
    EmptyQueue queue;
    std::unique_ptr<state::Container> container;
    // The callbacks read container and queue through this when they are called, so the container
    // can be made later, in SetUp.
    QuizInstall quizzes { { store, clock, random, [this] { return container.get(); } },
        [this]() -> SyncQueueSnapshot & { return queue; } };
};

TEST_F(QuizInstallTest, TheInitialSyncStoresALecturesWrongNotesThroughTheInstalledServices)
{
    const QString lecture = QString::fromStdString(routes.seedQuizFixtures(server.user));
    ListParseLedger ledger;
    LectureRepository lectures { *server.api, ledger };
    test::NeighbourJournal journal;
    test::RecordingStudy study { journal };
    RepositoryStudyCheckWriter studyChecks;
    // Only the quiz services come from the installed container. The sync writes through them, and
    // the notes are read back below through the repository of the same container.
    SyncService sync { { store, *server.api, lectures, ledger, served(), study, queue, studyChecks } };

    // Runs for the same user that the boundary names and the fixtures were seeded for.
    await(sync.runIfNeeded(user));

    // The fixture's second note names no question and is left out.
    const QList<WrongAnswer> notes = repository().copy().getWrongAnswers(lecture);
    // Stops the test on a wrong count, since the at(0) calls below need an element.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.at(0).quizSessionId, QStringLiteral("qs_81"));
    EXPECT_EQ(notes.at(0).question.question, QStringLiteral("세포막은 이중층이다."));
}

TEST_F(QuizInstallTest, APurgeRemovesTheLecturesQuizDataAndHandsItsSetIdsToTheQueue)
{
    const QString lecture = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The same copy is used to write before the purge and to read after it, so it has to see rows
    // that were removed through the installed services.
    QuizCopy copy = repository().copy();
    const auto always = [] { return true; };
    // Both lectures get the same set ids and the same self-check key. Only the lecture id
    // separates those rows, so a purge that matched by set or key alone would also take the other
    // lecture's session.
    for (const QString &id : { lecture, other }) {
        QuizSession set;
        set.id = QStringLiteral("quiz_1");
        set.serverSessionId = QStringLiteral("qs_1");
        set.lectureId = id;
        copy.saveSession(set, always);
        // Set ids are the server's, so a note's set names one lecture only.
        copy.applySolveResult(false, id, 0, QuizQuestion {},
            id == lecture ? QStringLiteral("qs_7") : QStringLiteral("qs_8"), always, "1", 0, QuizQuestion {});
        copy.putSelfCheckAttempt(QStringLiteral("k"), true, id, std::nullopt);
    }
    test::NeighbourJournal journal;
    test::RecordingLibrary library { journal };
    // The purge gets the real quiz services, so rows are really deleted, but a recording library,
    // so the ids passed on can be read from the journal.
    LectureDataPurge purge([&] {
        return LecturePurgeNeighbours {
            .clearCachedResults = [](const QString &) {}, .quizzes = &served(), .library = &library
        };
    });

    await(purge.purgeLectureLocalData(lecture));

    EXPECT_TRUE(copy.getSessions(lecture).isEmpty());
    EXPECT_TRUE(copy.getWrongAnswers(lecture).isEmpty());
    EXPECT_TRUE(copy.getSelfCheckAttempts(lecture).isEmpty());
    EXPECT_EQ(copy.getSessions(other).size(), 1);
    // The entry joins three ids for the purged lecture: qs_1 is the session's server id, qs_7 the
    // set of its wrong note and quiz_1 the session's own id. The whole entry must match, so qs_8
    // from the other lecture would break it.
    EXPECT_TRUE(journal.entries.contains(QStringLiteral("Library.dropForLecture(") + lecture + ",qs_1+qs_7+quiz_1)"))
        << journal.entries.join(u'\n').toStdString();
}

TEST_F(QuizInstallTest, DroppingTheQuizStateEmptiesTheOneAScreenMadeAndMakesNoneOtherwise)
{
    test::NeighbourJournal journal;
    test::RecordingTelemetry telemetry { journal };
    test::RecordingLibrary library { journal };
    UncountedTour tour;
    state::Overrides overrides;
    quizzes.install(overrides);
    // The quiz notifier is read in this test, so the container also needs the services of other
    // subsystems, which the quiz installer does not bring.
    overrides.install(apiServiceProvider, [this](state::Ref &) {
        return new ApiService(ApiClient::make(
            { QUrl(QString::fromStdString(server.backend.baseUrl())), server.gate, server.clientSlot }));
    });
    // Borrowed services are not owned by the container. The recorders and the tour are declared
    // before run and therefore outlive it.
    overrides.install(telemetryServicesProvider,
        [&](state::Ref &) { return state::Service<TelemetryServices>::borrowing(&telemetry); });
    overrides.install(
        introTourCountersProvider, [&](state::Ref &) { return state::Service<IntroTourCounters>::borrowing(&tour); });
    overrides.install(
        libraryServicesProvider, [&](state::Ref &) { return state::Service<LibraryServices>::borrowing(&library); });
    state::Container run(std::move(overrides));
    QuizServices &services = *run.read(quizServicesProvider)->get();

    services.invalidateQuizProvider();
    // No screen has read quizProvider yet, so the presence still knows no notifier. Had the
    // invalidation read the provider itself, one would exist now.
    EXPECT_EQ(run.read(quizPresenceProvider)->get()->notifier(), nullptr);

    QuizNotifier &quiz = *run.read(quizProvider);
    // Starting a queue moves the state away from its default, so the comparison after the second
    // invalidation has something to detect.
    quiz.startQueue(QStringLiteral("L1"), { QuizSolveItem {} }, QStringLiteral("전체 풀기"), QuizQueueKind::all);
    services.invalidateQuizProvider();
    EXPECT_EQ(quiz.state(), QuizState {});
    // The notifier is emptied in place and not replaced, so a reference taken earlier stays valid.
    EXPECT_EQ(run.read(quizProvider), &quiz);
}

TEST_F(QuizInstallTest, DroppingTheAnswerSidesAtAnAccountBoundaryForgetsEveryLecturesOpenAnswer)
{
    container->read(navigationProvider)->setQuizState(QStringLiteral("L1"), QuizViewState::solving);
    // The view state and the open answer are set for the same lecture, so the checks below can
    // tell clearing the answers from clearing everything kept for it.
    container->read(quizAnswerUiProvider)->select(QStringLiteral("L1"), QStringLiteral("qs_1#0"), QStringLiteral("1"));

    served().invalidateQuizAnswerUiProvider();

    EXPECT_TRUE(container->read(quizAnswerUiProvider)->state().isEmpty());
    EXPECT_EQ(
        container->read(navigationProvider)->state().forLecture(QStringLiteral("L1")).quizState, QuizViewState::solving)
        << "only the answers go";
}

} // namespace
} // namespace tavoni
