/*
 * Joins the note editor to the lecture repository, the result cache and the backend client. Saves
 * go through the repository, the unedited notes come straight from the client, and everything else
 * is read from the result cache. The object holds only references, so the services must outlive it
 * and each task it has started.
 */
#include "app/services/note_edit/note_edit_backend.h"

#include "app/services/api/api_service.h"
#include "app/services/installed_service.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/result_data_service.h"

namespace tavoni {

LibraryNoteEditBackend::LibraryNoteEditBackend(Parts parts)
    : m_parts(parts)
{
}

QCoro::Task<std::optional<time::Instant>> LibraryNoteEditBackend::saveNote(QString lectureId, time::Instant baseStamp,
    std::optional<QList<CoreBox>> boxes, std::optional<QString> detailedMd, std::optional<QString> summaryMd)
{
    return m_parts.lectures.saveNote(
        std::move(lectureId), baseStamp, std::move(boxes), std::move(detailedMd), std::move(summaryMd));
}

QCoro::Task<NoteOriginal> LibraryNoteEditBackend::loadOriginal(QString lectureId)
{
    return m_parts.api.getNoteOriginal(std::move(lectureId), m_parts.ledger);
}

QCoro::Task<std::optional<LectureNotes>> LibraryNoteEditBackend::fetchNotes(QString lectureId)
{
    ResultDataService &results = m_parts.results;
    // The fetch must end before the load starts, or the load could read the notes from before the
    // conflict. The id is not moved into this call because the load needs it again.
    QCoro::Task<bool> fetching = results.fetchAndSave(lectureId);
    co_await std::move(fetching);
    QCoro::Task<std::optional<LectureNotes>> loading = results.loadNotes(lectureId);
    co_return co_await std::move(loading);
}

QCoro::Task<QList<CoreBox>> LibraryNoteEditBackend::loadBoxes(QString lectureId)
{
    QCoro::Task<std::optional<QList<CoreBox>>> loading = m_parts.results.loadBoxes(std::move(lectureId));
    const std::optional<QList<CoreBox>> boxes = co_await std::move(loading);
    // A missing box list becomes an empty one, so the caller cannot tell the two apart.
    co_return boxes.value_or(QList<CoreBox> {});
}

const state::ServiceProvider<NoteEditBackend> noteEditBackendProvider { QStringLiteral("noteEditBackend"),
    state::Lifetime::KeepAlive, requireInstalled<NoteEditBackend>("the note editing") };

} // namespace tavoni
