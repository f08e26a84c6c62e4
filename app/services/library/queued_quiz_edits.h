#pragma once

#include "app/models/quiz/quiz_queued_edits.h"
#include "app/services/library/queued_edit.h"

#include <QList>

namespace tavoni {

/// The quiz edits of `lectureId` among `snapshot` (queued edits in queue order): its notes' creations and
/// deletions and its self-check attempts (see PendingLectureEdits), and the answers to quiz sets, which name their
/// set only, so every lecture's are kept.
QuizQueuedEdits queuedQuizEditsOf(const QString &lectureId, const QList<QueuedEdit> &snapshot);

} // namespace tavoni
