#pragma once

#include "app/models/notes/core_box.h"
#include "app/models/notes/lecture_notes.h"
#include "app/services/note_edit/note_edit_base.h"
#include "app/services/study/study_services.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// Where the note editor gets the newest server version after a conflict.
class NoteServerSource
{
public:
    virtual ~NoteServerSource() = default;

    /// Fetches the lecture's whole result from the server, stores it and gives its notes; none when it has none.
    /// A failed request throws.
    virtual QCoro::Task<std::optional<LectureNotes>> fetchNotes(QString lectureId) = 0;
    /// The key-point boxes of the version just stored.
    virtual QCoro::Task<QList<CoreBox>> loadBoxes(QString lectureId) = 0;
};

/// Which edit of which major the conflict happened to.
struct NoteEditPlace
{
    QString lectureId;
    int majorIndex = 0;
    /// One start in seconds (or none) per major index, as the editor was opened with.
    QList<std::optional<double>> majorStarts;
    NoteEditScope scope = NoteEditScope::body;
};

/// The editing base after taking over the server's version, or why it could not be taken over.
struct NoteAdoption
{
    std::optional<NoteEditBase> base;
    /// Set when `base` is none.
    QString reason;
};

/// The server's version as the new editing base, with `draft` (what the user had typed) below the marker where the
/// edit was: the at-a-glance text right above its self-check heading, a box at its end, a body at the end of its
/// last part. Fails when the server's notes have no place for the draft any more.
NoteAdoption adoptVersion(const NoteEditBase &current, const NoteEditPlace &place, const QString &draft,
    const LectureNotes &server, const QList<CoreBox> &serverBoxes);

/// Fetches the server's version and adopts it (`adoptVersion`). A failure of any step is logged (the lecture and,
/// for a failed request, only its kind, status, error code and path) and given as the reason.
QCoro::Task<NoteAdoption> adoptServerVersion(
    NoteServerSource &source, NoteEditBase current, NoteEditPlace place, QString draft);

} // namespace tavoni
