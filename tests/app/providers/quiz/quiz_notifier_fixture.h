#pragma once

#include "app/core/account_boundary.h"
#include "app/core/list_parse_ledger.h"
#include "app/providers/intro_tour_counters.h"
#include "app/providers/quiz/quiz_providers.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/library/library_services.h"
#include "app/services/library/queued_quiz_edits.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/services/quiz/quiz_repository.h"
#include "app/services/telemetry/telemetry_services.h"
#include "platform/async/spawn.h"
#include "platform/state/overrides.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_timers.h"
#include "tests/fakebackend/fake_quiz_routes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_neighbours.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni::test {

/// The tour's counters as the quiz state reaches them: which lectures' answers were counted, in order.
class RecordingQuizTour final : public IntroTourCounters
{
public:
    void recordChatSend(const QString &) override { }
    void recordQuizAnswer(const QString &lectureId) override { quizAnswers.append(lectureId); }
    QStringList quizAnswers;
};

/// The quiz state as its container makes it, over the real repository and local database in a fresh data root and
/// the fake backend's quiz routes (lecture "L1" with its fixtures), with recording telemetry, tour counters and
/// offline edit queue, and time moved by hand.
class QuizNotifierTest : public LocalDatabaseTest
{
protected:
    static QCoro::Task<QuizQueuedEdits> nothingQueued() { co_return QuizQueuedEdits {}; }

    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        setAccountBoundary(&boundary);
        boundary.setAccountId(QString::fromStdString(server.user));
        async::setErrorSink([this](const QString &tag, const QString &message) { failures.append(tag + message); });
        state::Overrides overrides;
        overrides.install(quizRepositoryProvider,
            [this](state::Ref &) { return state::Service<QuizRepository>::borrowing(&repository); });
        // The container's own backend service over the signed-in client: it deletes what it made.
        overrides.install(apiServiceProvider, [this](state::Ref &) {
            return new ApiService(ApiClient::make(
                { QUrl(QString::fromStdString(server.backend.baseUrl())), server.gate, server.clientSlot }));
        });
        overrides.install(telemetryServicesProvider,
            [this](state::Ref &) { return state::Service<TelemetryServices>::borrowing(&telemetry); });
        overrides.install(introTourCountersProvider,
            [this](state::Ref &) { return state::Service<IntroTourCounters>::borrowing(&tour); });
        overrides.install(libraryServicesProvider,
            [this](state::Ref &) { return state::Service<LibraryServices>::borrowing(&library); });
        installMore(overrides);
        served = std::make_unique<ServedContainer>(std::move(overrides));
    }
    void TearDown() override
    {
        served.reset();
        drainEvents();
        async::setErrorSink({});
        setAccountBoundary(nullptr);
        LocalDatabaseTest::TearDown();
    }

    /// What a fixture built on this one adds to the container.
    virtual void installMore(state::Overrides &) { }

    QuizNotifier &quiz() { return *served->container.read(quizProvider); }
    const QuizState &state() { return quiz().state(); }

    /// The ids of the lecture's sets in the published state, in order.
    QStringList setIdsOf(const QString &lectureId)
    {
        QStringList ids;
        for (const QuizSession &set : state().sessions) {
            if (set.lectureId == lectureId)
                ids.append(set.id);
        }
        return ids;
    }
    QList<QuizSession> setsOf(const QString &lectureId)
    {
        QList<QuizSession> sets;
        for (const QuizSession &set : state().sessions) {
            if (set.lectureId == lectureId)
                sets.append(set);
        }
        return sets;
    }
    /// Follows the lecture and loads it until its server sets are published; returns the stop of the follow.
    std::function<void()> opened(const QString &lectureId)
    {
        std::function<void()> stop = quiz().follow(lectureId);
        await(quiz().loadSessions(lectureId));
        EXPECT_TRUE(spinUntil([&] { return setIdsOf(lectureId).size() == 3; }))
            << setIdsOf(lectureId).join(u',').toStdString();
        return stop;
    }
    /// The published solve item of question `index` of the set `setKey`.
    QuizSolveItem itemOf(const QString &setKey, qint64 index)
    {
        for (const QuizSolveItem &item : quiz().aiSetItems(lecture)) {
            if (item.sessionKey == setKey && item.index == index)
                return item;
        }
        ADD_FAILURE() << "no item " << index << " in " << setKey.toStdString();
        return {};
    }
    QStringList journalOf(const QString &prefix) const
    {
        QStringList kept;
        for (const QString &entry : journal.entries) {
            if (entry.startsWith(prefix))
                kept.append(entry);
        }
        return kept;
    }
    std::size_t requestsTo(const char *method, const std::string &path) const
    {
        return server.backend.requestsTo(method, path).size();
    }

    async::ManualTime time;
    ManualAccountBoundary boundary;
    SignedInLibrary server;
    fakebackend::FakeQuizRoutes routes { server.backend, server.service, server.library };
    const QString lecture = QString::fromStdString(routes.seedQuizFixtures(server.user));
    NeighbourJournal journal;
    RecordingLibrary library { journal };
    RecordingTelemetry telemetry { journal };
    RecordingQuizTour tour;
    QuizRepository repository { { .api = [this] { return server.api.get(); },
        .enqueue =
            [this](ApiEditRequest request, qint64 clearGeneration, std::optional<QString> userId) {
                return library.enqueueRequest(std::move(request), clearGeneration, std::move(userId), std::nullopt);
            },
        .flushQueue = [this] { return library.flushIfOnline(); },
        .telemetry = [this]() -> TelemetryServices * { return &telemetry; },
        .ledger
        = [this]() -> ListParseLedger * { return served ? served->container.read(listParseLedgerProvider) : nullptr; },
        .queuedEdits = [](QString) { return nothingQueued(); },
        .readSampleQuizzes = [] { return SampleLectureService::readSampleQuizzes(); } } };
    QStringList failures;
    std::unique_ptr<ServedContainer> served;
};

} // namespace tavoni::test
