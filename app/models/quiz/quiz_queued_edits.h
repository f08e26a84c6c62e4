#pragma once

#include "app/models/quiz/self_check_attempt.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

namespace tavoni {

/// An answer to a question of a quiz set that is still waiting in the offline edit queue.
struct QueuedQuizAnswer
{
    bool correct = false;
    QString userAnswer;

    friend bool operator==(const QueuedQuizAnswer &, const QueuedQuizAnswer &) = default;
};

/// What the offline edit queue still holds of one lecture's quiz data. Whatever lays a server list over the device's
/// quiz copy asks for it first, so a change the server has not seen yet survives the server's older list.
struct QuizQueuedEdits
{
    /// Note keys (WrongAnswer::keyOf) of queued note creations and deletions.
    QSet<QString> wrongNoteAdds;
    QSet<QString> wrongNoteRemoves;
    /// The latest queued self-check attempt of each check key.
    QMap<QString, SelfCheckAttempt> selfCheckAttempts;
    /// The latest queued answer of each question, by set id and item number.
    QHash<QString, QMap<qint64, QueuedQuizAnswer>> setAnswers;
};

} // namespace tavoni
