#pragma once

#include "app/models/notes/core_box.h"
#include "app/models/notes/lecture_notes.h"
#include "app/providers/script/result_load.h"
#include "platform/state/family.h"

#include <QList>
#include <QString>

namespace tavoni {

/// A lecture's notes: none while the lecture is not completed or has no notes result.
class LectureNotesNotifier final : public ResultLoad<LectureNotes>
{
public:
    using ResultLoad::ResultLoad;
};

/// A lecture's key-point boxes; a failed load gives an empty list (the result cache notes the failure).
class BoxesDataNotifier final : public ResultLoad<QList<CoreBox>>
{
public:
    using ResultLoad::ResultLoad;
};

/// By lecture id, kept while nobody watches (the notes tab, the table of contents and the key points read them in
/// turn); rebuilt when the lecture's stored result is rewritten or its completion changes.
extern const state::Family<LectureNotesNotifier, QString> lectureNotesProvider;
/// By lecture id, kept and rebuilt like the notes.
extern const state::Family<BoxesDataNotifier, QString> boxesDataProvider;

} // namespace tavoni
