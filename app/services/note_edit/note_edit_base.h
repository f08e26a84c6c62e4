#pragma once

#include "app/models/notes/core_box.h"
#include "app/models/notes/note_edit_service.h"
#include "app/models/notes/study_check_edit_service.h"
#include "platform/time/instant.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// What the note editor edits and saves against: the version it was opened on, replaced as a whole when another
/// device's version is taken over after a conflict.
struct NoteEditBase
{
    /// The whole detailed notes; none for the at-a-glance editor.
    std::optional<QString> notesMarkdown;
    /// The lecture's key-point boxes in stored order.
    QList<CoreBox> boxes;
    /// The edited major; none for the at-a-glance editor.
    std::optional<MajorBlock> block;
    /// The key-point box of that major.
    std::optional<QString> boxMarkdown;
    /// The at-a-glance text taken apart; only for the at-a-glance editor.
    std::optional<StudyCheckDoc> studyDoc;
    /// The notes' stamp of this version; every save sends it.
    time::Instant stamp;
    /// The plain text of the server version taken over at the last conflict; none before any.
    std::optional<QString> pristineText;
    /// The user's text was put below the marker at the last conflict.
    bool draftAttached = false;

    friend bool operator==(const NoteEditBase &, const NoteEditBase &) = default;
};

} // namespace tavoni
