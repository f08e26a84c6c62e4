#pragma once

#include "app/services/library/account_file_cleanup.h"
#include "app/services/library/lecture_data_purge.h"
#include "app/services/library/library_services.h"
#include "app/services/library/offline_edit_queue.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/services/library/study_check_queue_bridge.h"
#include "app/services/study/edit_write_gate.h"
#include "app/startup/app_study_services.h"
#include "app/startup/composition_basics.h"
#include "app/startup/container_queue_connectivity.h"
#include "app/startup/sync_service_seams.h"

namespace tavoni {

class ChatServices;
class QuizServices;
namespace state {
class Overrides;
}

/// The library of one composition: the offline edit queue with the study checks it carries, the sample lecture,
/// the account files and the lecture purge, made with the composition since the start-up installs the sample and hands
/// the queue its drop notice before the run's container exists, and lent to that container; the lectures, the folders,
/// the results and the sync, which the container makes.
class LibraryInstall
{
public:
    /// The subsystems the library tells about lectures it installs and syncs; the sync reaches the quizzes through
    /// the run's container, the sample lecture (installed before it exists) through `quizzes`.
    struct Neighbours
    {
        ChatServices &chat;
        QuizServices &quizzes;
    };

    LibraryInstall(CompositionBasics basics, Neighbours neighbours);
    LibraryInstall(const LibraryInstall &) = delete;
    LibraryInstall &operator=(const LibraryInstall &) = delete;

    void install(state::Overrides &overrides);

    AccountFileCleanup &accountFiles() { return m_accountFiles; }
    OfflineEditQueue &offlineQueue() { return m_offlineQueue; }
    SampleLectureService &sampleLecture() { return m_sampleLecture; }
    /// The run's lecture list sync, reached before the container exists: until then there is nothing to sync.
    LectureSync &lectureSync() { return m_lectureSync; }
    /// The run's study services, which the sync asks before it writes a study check.
    AppStudyServices &studyServices() { return m_study; }
    StudyCheckQueueBridge &studyCheckBridge() { return m_studyCheckBridge; }
    /// The offline edit queue as a reader of what it holds.
    SyncQueueSnapshot &queueSnapshot() { return m_syncQueue; }

private:
    class ContainerLectureSync final : public LectureSync
    {
    public:
        explicit ContainerLectureSync(std::function<state::Container *()> run);
        QCoro::Task<void> syncLectures(std::optional<QString> userId, bool force) override;

    private:
        std::function<state::Container *()> m_run;
    };

    CompositionBasics m_basics;
    Neighbours m_neighbours;
    ContainerLectureSync m_lectureSync { m_basics.run };
    AccountFileCleanup m_accountFiles;
    LectureDataPurge m_lecturePurge;
    SampleLectureService m_sampleLecture { m_basics.preferences, m_neighbours.chat, m_neighbours.quizzes };
    EditWriteGate m_editWriteGate;
    ContainerQueueConnectivity m_queueConnectivity { m_basics.run };
    // Made before the container, since start-up hands it its drop notice first; it reaches the backend client
    // through the container once that exists.
    OfflineEditQueue m_offlineQueue;
    OfflineQueueSyncSnapshot m_syncQueue { m_offlineQueue };
    // The self-check ticks travel through the offline edit queue, under its gate.
    StudyCheckQueueBridge m_studyCheckBridge;
    AppStudyServices m_study { { m_studyCheckBridge, m_editWriteGate, m_accountFiles } };
    RepositoryStudyCheckWriter m_studyCheckWriter;
};

} // namespace tavoni
