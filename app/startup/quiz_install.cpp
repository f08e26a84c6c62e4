/*
 * Makes the quiz repository with functions in place of the services it needs, and lends it to the
 * run's container. The functions that need the container or the queue look them up when called, so
 * the repository can exist before the run does. Without a container, the lookups of the backend,
 * the telemetry and the ledger give null, while queueing or flushing an edit throws. The
 * repository, the presence and the services are borrowed by the container, so this object must
 * outlive it.
 */
#include "app/startup/quiz_install.h"

#include "app/core/list_parse_ledger.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/quiz/quiz_create_count.h"
#include "app/services/api/api_service.h"
#include "app/services/library/library_services.h"
#include "app/services/library/queued_quiz_edits.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/services/library/sync_service.h"
#include "app/services/telemetry/telemetry_services.h"
#include "platform/state/container.h"
#include "platform/state/overrides.h"

namespace tavoni {

namespace {

// Both parameters are taken by value so that the coroutine's frame holds them across the wait; a
// reference to lectureId could dangle by the time the snapshot arrives.
QCoro::Task<QuizQueuedEdits> queuedEditsOf(QCoro::Task<QList<QueuedEdit>> reading, QString lectureId)
{
    const QList<QueuedEdit> snapshot = co_await std::move(reading);
    co_return queuedQuizEditsOf(lectureId, snapshot);
}

QuizRepository::Neighbours neighboursIn(
    std::function<state::Container *()> run, std::function<SyncQueueSnapshot &()> queue)
{
    return {
        .api = [run]() -> ApiService * { return run() ? run()->read(apiServiceProvider) : nullptr; },
        .enqueue
        = [run](ApiEditRequest request, qint64 clearGeneration, std::optional<QString> userId) -> QCoro::Task<void> {
            // The lambda is no coroutine, so this throws from the call itself and not from a task;
            // returning quietly would lose the edit.
            if (!run())
                throw std::runtime_error("no offline edit queue before the run");
            // No merge key is given: the queue gets nullopt for an edit sent this way.
            return run()
                ->read(libraryServicesProvider)
                ->get()
                ->enqueueRequest(std::move(request), clearGeneration, std::move(userId), std::nullopt);
        },
        .flushQueue = [run]() -> QCoro::Task<void> {
            if (!run())
                throw std::runtime_error("no offline edit queue before the run");
            return run()->read(libraryServicesProvider)->get()->flushIfOnline();
        },
        .telemetry
        = [run]() -> TelemetryServices * { return run() ? run()->read(telemetryServicesProvider)->get() : nullptr; },
        .ledger = [run]() -> ListParseLedger * { return run() ? run()->read(listParseLedgerProvider) : nullptr; },
        .queuedEdits = [queue](QString lectureId) { return queuedEditsOf(queue().pendingEdits(), lectureId); },
        .readSampleQuizzes = [] { return SampleLectureService::readSampleQuizzes(); },
    };
}

} // namespace

// neighboursIn copies run out of m_basics, which is declared first and so is already filled when
// m_repository is made.
QuizInstall::QuizInstall(CompositionBasics basics, std::function<SyncQueueSnapshot &()> queue)
    : m_basics(std::move(basics))
    , m_repository(neighboursIn(m_basics.run, std::move(queue)))
{
}

void QuizInstall::install(state::Overrides &overrides)
{
    overrides.install(quizRepositoryProvider,
        [this](state::Ref &) { return state::Service<QuizRepository>::borrowing(&m_repository); });
    overrides.install(
        quizServicesProvider, [this](state::Ref &) { return state::Service<QuizServices>::borrowing(&m_services); });
    overrides.install(
        quizPresenceProvider, [this](state::Ref &) { return state::Service<QuizPresence>::borrowing(&m_presence); });
    overrides.install(quizCreateCountProvider, [this](state::Ref &) {
        // The user is asked at every read and write, so the count follows the account signed in at the time.
        std::function<state::Container *()> run = m_basics.run;
        return new state::Service<QuizCreateCount>(
            std::make_unique<QuizCreateCount>(&m_basics.preferences, [run]() -> std::optional<QString> {
                // Before the run has a container there is no account to ask, so the user is
                // nullopt.
                state::Container *container = run();
                if (!container)
                    return std::nullopt;
                return container->read(authProvider)->state().userId;
            }));
    });
}

} // namespace tavoni
