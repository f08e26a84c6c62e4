#pragma once

#include "app/models/notes/note_edit_service.h"
#include "app/services/study/study_services.h"

#include <QString>

#include <optional>

namespace tavoni {

/// What the user had typed when another device saved first: kept below a marker line in the newest server text,
/// so that nothing typed is lost and the user moves over what they still want.
class NoteConflictDraft
{
public:
    static inline const QString marker
        = QStringLiteral("─── 아래는 고치시던 글이에요. 필요한 부분만 옮기고 지워주세요 ───");

    /// Every line's leading heading marks ("#" to "######", with the blanks around them) made "▸ ", so the draft
    /// can never add a heading to the notes.
    static QString stripHeadings(const QString &draft);
    /// The body without its trailing white space, a blank line, the marker, a blank line and the draft.
    static QString appendToMajorBody(const QString &body, const QString &draft);
    /// The at-a-glance text with the marker and the draft, framed by empty lines, right above its self-check
    /// heading, or at the end without one.
    static QString insertIntoStudyHead(const QString &text, const QString &draft);
    /// What survives of a draft that may hold the marker of an earlier conflict: when the user changed nothing
    /// outside the draft area (white space aside) since `pristine` was taken over, only the earlier draft; else
    /// everything but the marker line. For the at-a-glance text the earlier draft ends at the next self-check
    /// heading.
    static QString draftToKeep(const QString &draft, const std::optional<QString> &pristine, bool selfCheck);
};

/// The plain text of a major edit as a conflict keeps it: for the body each part's heading line and its text,
/// parted by blank lines; for the box its text, trimmed.
QString notePlainText(NoteEditScope scope, const MajorBlock &block, const std::optional<QString> &boxMarkdown);

} // namespace tavoni
