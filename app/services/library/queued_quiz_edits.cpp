/*
 * Joins the note and self-check edits that PendingLectureEdits finds for the lecture with the
 * queued quiz answers, which a second walk over the same snapshot groups by quiz set.
 */
#include "app/services/library/queued_quiz_edits.h"

#include "app/core/json_value.h"
#include "app/services/api/api_edit_request.h"
#include "app/services/library/pending_lecture_edits.h"

namespace tavoni {

QuizQueuedEdits queuedQuizEditsOf(const QString &lectureId, const QList<QueuedEdit> &snapshot)
{
    const PendingLectureEdits pending = PendingLectureEdits::fromEdits(lectureId, snapshot);
    QuizQueuedEdits edits { pending.wrongNoteAdds, pending.wrongNoteRemoves, pending.selfCheckAttempts, {} };
    for (const QueuedEdit &edit : snapshot) {
        const std::optional<QString> setId
            = edit.method == u"POST" ? quizSessionIdOfAttemptPath(edit.path) : std::nullopt;
        if (!setId)
            continue;
        const std::optional<qint64> itemNo = jsonIntegral(edit.body.value(QStringLiteral("item_no")).toVariant());
        const QJsonValue correct = edit.body.value(QStringLiteral("is_correct"));
        // Without a whole item number and a true or false verdict the entry is skipped, whereas a
        // missing or non-text user_answer merely becomes an empty string below.
        if (!itemNo || !correct.isBool())
            continue;
        edits.setAnswers[*setId].insert(
            *itemNo, QueuedQuizAnswer { correct.toBool(), edit.body.value(QStringLiteral("user_answer")).toString() });
    }
    return edits;
}

} // namespace tavoni
