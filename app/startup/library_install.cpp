/*
 * Wires the library together in two stages. The constructor makes the parts that exist before the
 * run's container, such as the offline queue and the study check bridge, and gives them callbacks
 * that ask for the container only when they run. install() then registers factories with which the
 * container builds the repositories and services, taking their neighbours through `ref.watch` and
 * the long-lived parts from this object. Factories therefore capture `this`, which must stay alive
 * as long as the container can call them.
 */
#include "app/startup/library_install.h"

#include "app/core/list_parse_ledger.h"
#include "app/providers/folder_list_provider.h"
#include "app/providers/lecture_sort.h"
#include "app/services/api/api_service.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/lecture_sync.h"
#include "app/services/library/result_data_service.h"
#include "app/services/library/sync_service.h"
#include "app/services/note_edit/note_edit_backend.h"
#include "app/services/quiz/quiz_services.h"
#include "app/startup/app_library_services.h"
#include "app/startup/lecture_purge_neighbours.h"
#include "platform/state/container.h"

#include <QPointer>

namespace tavoni {

LibraryInstall::ContainerLectureSync::ContainerLectureSync(std::function<state::Container *()> run)
    : m_run(std::move(run))
{
}

// Passes the sync on to whatever lecture sync the container serves at that moment. Before a
// container exists the task completes without doing anything, so its completion does not prove
// that a sync took place.
QCoro::Task<void> LibraryInstall::ContainerLectureSync::syncLectures(std::optional<QString> userId, bool force)
{
    state::Container *container = m_run();
    if (!container)
        co_return;
    QCoro::Task<void> syncing
        = container->read(lectureLibrarySyncProvider)->get()->syncLectures(std::move(userId), force);
    co_await std::move(syncing);
}

// The callbacks copy the `run` function, not its result, because the container may still be null
// here. They take it from `m_basics`, since `basics` has been moved from.
LibraryInstall::LibraryInstall(CompositionBasics basics, Neighbours neighbours)
    : m_basics(std::move(basics))
    , m_neighbours(neighbours)
    , m_lecturePurge([run = m_basics.run] { return lecturePurgeNeighboursIn(run()); })
    , m_offlineQueue({ m_basics.preferences, m_editWriteGate, m_queueConnectivity,
          [run = m_basics.run](http::Request request) -> QCoro::Task<QVariant> {
              state::Container *container = run();
              // Returning normally would look to the queue like an answer from the backend, so a
              // request that cannot be sent has to fail.
              if (!container)
                  throw std::runtime_error("no backend client yet");
              // Only the body goes back to the queue; the rest of the response ends here.
              const http::Response response = co_await container->read(apiServiceProvider)->client().send(request);
              co_return response.body;
          } })
    , m_studyCheckBridge({ m_offlineQueue, m_editWriteGate,
          [run = m_basics.run](QString lectureId) -> QCoro::Task<StudyCheckValue> {
              state::Container *container = run();
              // There is no study check value to return without a backend, so this read throws,
              // unlike the refresh below.
              if (!container)
                  throw std::runtime_error("no backend client yet");
              QCoro::Task<StudyCheckValue> reading = container->read(apiServiceProvider)->getStudyCheck(lectureId);
              co_return co_await std::move(reading);
          },
          [run = m_basics.run](QString lectureId) -> QCoro::Task<void> {
              state::Container *container = run();
              // Refreshing list fields needs the container's lecture repository; with no container
              // there is no such list to bring up to date, and the task simply completes.
              if (!container)
                  co_return;
              QCoro::Task<void> refreshing = container->read(lectureRepositoryProvider)->refreshListFields(lectureId);
              co_await std::move(refreshing);
          } })
{
}

void LibraryInstall::install(state::Overrides &overrides)
{
    withLectureSortPreferences(overrides, m_basics.preferences);
    overrides
        .install(lectureRepositoryProvider,
            [this](state::Ref &ref) {
                // Returned bare, while the other factories here that create an object wrap it in a
                // state::Service.
                auto *lectures = new LectureRepository(
                    *ref.watch(apiServiceProvider), *ref.watch(listParseLedgerProvider), m_lecturePurge);
                QPointer<state::Container> container = ref.container();
                // The result service watches this repository in its own factory, so watching it
                // back from here would close a circle. The fetcher looks it up only when called,
                // by which time both can exist.
                lectures->results().setResultFetcher([container]() -> LectureResultFetcher * {
                    // Once the container is gone the guarded pointer is null and the caller gets
                    // no fetcher, so it has to expect null.
                    return container ? container->read(resultDataServiceProvider)->get() : nullptr;
                });
                return lectures;
            })
        .install(folderRepositoryProvider,
            [this](state::Ref &ref) {
                // The folder repository is built over the lecture repository, so asking for
                // folders also brings the lectures into being, never the other way round in these
                // factories.
                return new state::Service<FolderRepository>(
                    std::make_unique<FolderRepository>(*ref.watch(apiServiceProvider),
                        *ref.watch(listParseLedgerProvider), *ref.watch(lectureRepositoryProvider)));
            })
        .install(resultDataServiceProvider,
            [this](state::Ref &ref) {
                // The sample lecture part is the same one lent out under
                // sampleLectureInstallerProvider below, so both users work on one object.
                return new state::Service<ResultDataService>(
                    std::make_unique<ResultDataService>(*ref.watch(lectureRepositoryProvider),
                        *ref.watch(apiServiceProvider), *ref.watch(listParseLedgerProvider), m_sampleLecture));
            })
        .install(noteEditBackendProvider,
            [](state::Ref &ref) {
                // Everything this backend needs comes from the container, so unlike its neighbours
                // the factory captures nothing.
                return new state::Service<NoteEditBackend>(std::make_unique<LibraryNoteEditBackend>(
                    LibraryNoteEditBackend::Parts { .lectures = *ref.watch(lectureRepositoryProvider),
                        .results = *ref.watch(resultDataServiceProvider)->get(),
                        .api = *ref.watch(apiServiceProvider),
                        .ledger = *ref.watch(listParseLedgerProvider) }));
            })
        .install(syncServiceProvider,
            [this](state::Ref &ref) {
                // Mixes two lifetimes: the API, lectures, ledger and quizzes come from the
                // container, while the preferences, study services, queue and study check writer
                // belong to the composition and were there before it.
                return new state::Service<SyncService>(
                    std::make_unique<SyncService>(SyncService::Dependencies { .preferences = m_basics.preferences,
                        .api = *ref.watch(apiServiceProvider),
                        .lectures = *ref.watch(lectureRepositoryProvider),
                        .ledger = *ref.watch(listParseLedgerProvider),
                        .quizzes = *ref.watch(quizServicesProvider)->get(),
                        .study = m_study,
                        .queue = m_syncQueue,
                        .studyChecks = m_studyCheckWriter }));
            })
        .install(
            studyServicesProvider, [this](state::Ref &) { return state::Service<StudyServices>::borrowing(&m_study); })
        .install(sampleLectureInstallerProvider,
            [this](state::Ref &) { return state::Service<SampleLectureInstaller>::borrowing(&m_sampleLecture); })
        .install(libraryServicesProvider, [this](state::Ref &ref) {
            // The callback below is kept inside the service the container itself holds, so it
            // takes a guarded pointer and not a plain one that could be left dangling.
            QPointer<state::Container> container = ref.container();
            // Watches the lecture and folder repositories and the sync service, so this factory
            // comes last in the chain: asking for the library services builds those first. The
            // queue is the same `m_offlineQueue` that the study check bridge was given.
            return new state::Service<LibraryServices>(
                std::make_unique<AppLibraryServices>(AppLibraryServices::Parts { .queue = m_offlineQueue,
                    .accountFiles = m_accountFiles,
                    .lectures = *ref.watch(lectureRepositoryProvider),
                    .folders = *ref.watch(folderRepositoryProvider)->get(),
                    .invalidateFolderList =
                        [container] {
                            // Invalidating a list only makes sense while its container lives;
                            // afterwards the call does nothing.
                            if (container)
                                container->invalidate(folderListProvider);
                        },
                    .sync = *ref.watch(syncServiceProvider)->get() }));
        });
}

} // namespace tavoni
