#pragma once

#include "app/services/library/lecture_repository.h"
#include "app/services/library/study_check_repository.h"

#include <functional>

namespace tavoni {

class AudioStorage;
class BookServices;
class ChatServices;
class LibraryServices;
class PlaybackServices;
class QuizServices;
class UploadServices;

/// The subsystems that keep data of a lecture, as one purge reaches them.
struct LecturePurgeNeighbours
{
    /// Deletes the lecture's cached results.
    std::function<void(const QString &lectureId)> clearCachedResults;
    QuizServices *quizzes = nullptr;
    /// Its offline edit queue.
    LibraryServices *library = nullptr;
    ChatServices *chat = nullptr;
    BookServices *books = nullptr;
    PlaybackServices *playback = nullptr;
    AudioStorage *audio = nullptr;
    UploadServices *uploads = nullptr;
};

/// Removes every kind of data this device keeps for a lecture deleted for good: it marks the lecture purged first,
/// so no late write brings anything back, then clears each kind in turn; a step that fails is logged and the
/// others still run. Only lecture ids of the server's task-id form (or the sample's) are purged, since the id
/// names files and queued requests.
class LectureDataPurge final : public LectureLocalPurge
{
public:
    /// `neighbours` is asked when a purge begins: several of them are made after the repository holding this purge.
    explicit LectureDataPurge(std::function<LecturePurgeNeighbours()> neighbours);

    QCoro::Task<void> purgeLectureLocalData(QString lectureId) override;

private:
    std::function<LecturePurgeNeighbours()> m_neighbours;
    StudyCheckRepository m_studyChecks;
};

} // namespace tavoni
