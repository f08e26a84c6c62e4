/*
 * Sorts queued offline edits into what one lecture still has waiting. fromEdits walks the snapshot
 * once, in queue order, and uses method and path to tell wrong-note creations, wrong-note
 * deletions, study-check writes and self-check attempts apart; where one value is kept, a later
 * entry overwrites an earlier one. forLecture awaits one reading of the queue and hands it to
 * fromEdits, so both judge edits alike.
 */
#include "app/services/library/pending_lecture_edits.h"

#include "app/services/api/api_edit_request.h"
#include "app/services/library/offline_edit_queue.h"
#include "platform/time/iso8601.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QUrl>

#include <cmath>

namespace tavoni {

namespace {

/// A whole number, also when written as 3.0.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound is 2^53, up to which a double holds whole numbers exactly, so the cast below loses
    // nothing: 3.0 gives 3, while 3.5 and 1e300 give none.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

/// The value of a study-check body; none when it cannot be read.
std::optional<PendingStudyCheck> studyCheckOf(const QJsonObject &body)
{
    // Absent fields are fine and leave an empty list or no base, but one bad item spoils the whole
    // value: [1, "2"] gives none, not [1].
    PendingStudyCheck value;
    const QJsonValue indices = body.value(QStringLiteral("checked_indices"));
    if (!isAbsent(indices)) {
        if (!indices.isArray())
            return std::nullopt;
        for (const QJsonValue &item : indices.toArray()) {
            const std::optional<qint64> index = integerOf(item);
            if (!index)
                return std::nullopt;
            value.indices.append(*index);
        }
    }
    const QJsonValue base = body.value(QStringLiteral("base_updated_at"));
    if (!isAbsent(base)) {
        // A base that is present but is no time makes the body unreadable, so it cannot pass for a
        // write without a base.
        value.baseUpdatedAt = base.isString() ? time::parseIso(base.toString()) : std::nullopt;
        if (!value.baseUpdatedAt)
            return std::nullopt;
    }
    return value;
}

QString lastSegmentOf(const QString &path)
{
    // Splits before decoding, so an encoded slash stays inside the key: ".../a%2Fb" gives "a/b",
    // not "b".
    return QUrl::fromPercentEncoding(path.section(u'/', -1).toUtf8());
}

} // namespace

QString PendingLectureEdits::wrongNoteKey(const QString &quizSessionId, qint64 questionIndex)
{
    return quizSessionId + u'/' + QString::number(questionIndex);
}

QCoro::Task<PendingLectureEdits> PendingLectureEdits::forLecture(QString lectureId, OfflineEditQueue &queue)
{
    QCoro::Task<QList<QueuedEdit>> reading = queue.pendingEdits();
    const QList<QueuedEdit> snapshot = co_await std::move(reading);
    co_return fromEdits(lectureId, snapshot);
}

PendingLectureEdits PendingLectureEdits::fromEdits(const QString &lectureId, const QList<QueuedEdit> &snapshot)
{
    PendingLectureEdits pending;
    // Once false it stays false: first saves with ids "a", "c" yield "c", but "a", none, "c" yield
    // no id.
    bool everyFirstSaveHasId = true;
    for (const QueuedEdit &edit : snapshot) {
        if (edit.method == u"POST" && edit.path == u"/api/v1/wrong-notes") {
            const QJsonValue session = edit.body.value(QStringLiteral("quiz_session_id"));
            const std::optional<qint64> index = integerOf(edit.body.value(QStringLiteral("question_index")));
            if (edit.body.value(QStringLiteral("lecture_id")) == QJsonValue(lectureId) && session.isString() && index)
                pending.wrongNoteAdds.insert(wrongNoteKey(session.toString(), *index));
        } else if (edit.method == u"DELETE") {
            const std::optional<WrongNoteDeleteTarget> target = parseWrongNoteDeletePath(edit.path);
            if (target && target->lectureId == lectureId)
                pending.wrongNoteRemoves.insert(wrongNoteKey(target->quizSessionId, target->questionIndex));
        } else if (edit.method == u"PUT") {
            if (lectureIdOfStudyCheckPath(edit.path) == lectureId) {
                pending.hasStudyCheck = true;
                // The latest write replaces the value even when it cannot be read; studyCheck is
                // then none while hasStudyCheck is true.
                pending.studyCheck = studyCheckOf(edit.body);
                // A write with a base is no first save, yet an earlier first save still in the
                // queue keeps pendingFirstSave set.
                if (!isAbsent(edit.body.value(QStringLiteral("base_updated_at"))))
                    continue;
                const QJsonValue id = edit.body.value(QStringLiteral("first_save_id"));
                everyFirstSaveHasId = everyFirstSaveHasId && id.isString();
                pending.pendingFirstSave
                    = PendingFirstSave { everyFirstSaveHasId ? std::optional<QString>(id.toString()) : std::nullopt };
            } else if (lectureIdOfSelfCheckAttemptPath(edit.path) == lectureId) {
                const QJsonValue correct = edit.body.value(QStringLiteral("is_correct"));
                // An attempt without a true or false verdict is skipped, which leaves an earlier
                // readable attempt of the same key in place.
                if (!correct.isBool())
                    continue;
                const QJsonValue answer = edit.body.value(QStringLiteral("user_answer"));
                const QString key = lastSegmentOf(edit.path);
                pending.selfCheckAttempts.insert(key,
                    SelfCheckAttempt { key, correct.toBool(),
                        answer.isString() ? std::optional<QString>(answer.toString()) : std::nullopt, std::nullopt });
            }
        }
    }
    return pending;
}

} // namespace tavoni
