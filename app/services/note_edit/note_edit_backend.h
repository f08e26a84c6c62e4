#pragma once

#include "app/services/api/library_records.h"
#include "app/services/note_edit/note_adoption.h"
#include "app/services/note_edit/note_editor_controller.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

namespace tavoni {

class ApiService;
class LectureRepository;
class ListParseLedger;
class ResultDataService;

/// What the note editor asks of the library and the backend: saving against a stamp, the newest server version
/// after a conflict and the unedited version for a restore.
class NoteEditBackend : public NoteServerSource
{
public:
    /// As `NoteSaver`: a saved edit is also written into the cached result.
    virtual QCoro::Task<std::optional<time::Instant>> saveNote(QString lectureId, time::Instant baseStamp,
        std::optional<QList<CoreBox>> boxes, std::optional<QString> detailedMd, std::optional<QString> summaryMd)
        = 0;
    /// The notes before their first edit; a failed request throws.
    virtual QCoro::Task<NoteOriginal> loadOriginal(QString lectureId) = 0;
};

/// The run's note editing over the lecture repository, the result cache and the backend client.
class LibraryNoteEditBackend final : public NoteEditBackend
{
public:
    struct Parts
    {
        LectureRepository &lectures;
        ResultDataService &results;
        ApiService &api;
        ListParseLedger &ledger;
    };

    explicit LibraryNoteEditBackend(Parts parts);

    QCoro::Task<std::optional<time::Instant>> saveNote(QString lectureId, time::Instant baseStamp,
        std::optional<QList<CoreBox>> boxes, std::optional<QString> detailedMd,
        std::optional<QString> summaryMd) override;
    QCoro::Task<NoteOriginal> loadOriginal(QString lectureId) override;
    QCoro::Task<std::optional<LectureNotes>> fetchNotes(QString lectureId) override;
    QCoro::Task<QList<CoreBox>> loadBoxes(QString lectureId) override;

private:
    Parts m_parts;
};

/// The run's note editing; the composition root installs it (reading it from a container without it throws).
extern const state::ServiceProvider<NoteEditBackend> noteEditBackendProvider;

} // namespace tavoni
