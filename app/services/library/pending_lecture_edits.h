#pragma once

#include "app/models/quiz/self_check_attempt.h"
#include "app/services/library/queued_edit.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace tavoni {

class OfflineEditQueue;

/// The value of a queued study-check write.
struct PendingStudyCheck
{
    QList<qint64> indices;
    std::optional<time::Instant> baseUpdatedAt;

    friend bool operator==(const PendingStudyCheck &, const PendingStudyCheck &) = default;
};

/// Queued study-check writes without a base time: first saves of the lecture's study check.
struct PendingFirstSave
{
    /// The id the latest first save carried; none as soon as one of them carried none.
    std::optional<QString> firstSaveId;

    friend bool operator==(const PendingFirstSave &, const PendingFirstSave &) = default;
};

/// One lecture's edits still waiting in the offline edit queue, of every account. Whatever lays a server copy over
/// local data asks for it first, so a change the queue has not delivered yet survives the server copy. Built fresh
/// for every question; nothing is kept.
struct PendingLectureEdits
{
    /// Wrong-note keys (see `wrongNoteKey`) of queued creations and deletions.
    QSet<QString> wrongNoteAdds;
    QSet<QString> wrongNoteRemoves;
    /// The latest queued self-check attempt of each check key.
    QMap<QString, SelfCheckAttempt> selfCheckAttempts;
    bool hasStudyCheck = false;
    /// The latest queued study-check write's value; none when there is none or it cannot be read.
    std::optional<PendingStudyCheck> studyCheck;
    /// Present while a first save of the study check is queued; the next first save reuses its id.
    std::optional<PendingFirstSave> pendingFirstSave;

    /// Reads the queue once. Prefer `fromEdits` to judge many lectures against one reading.
    static QCoro::Task<PendingLectureEdits> forLecture(QString lectureId, OfflineEditQueue &queue);
    /// Judges `lectureId` against `snapshot`, queued edits in queue order.
    static PendingLectureEdits fromEdits(const QString &lectureId, const QList<QueuedEdit> &snapshot);
    /// The key the quiz copy gives a wrong answer too: quiz session id + "/" + question index.
    static QString wrongNoteKey(const QString &quizSessionId, qint64 questionIndex);
};

} // namespace tavoni
