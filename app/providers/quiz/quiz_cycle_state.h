#pragma once

#include "app/models/quiz/quiz_session.h"
#include "app/models/quiz/self_check_attempt.h"
#include "app/models/quiz/wrong_answer.h"
#include "app/services/quiz/quiz_lecture_watch.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

namespace tavoni {

/// The three streams a followed lecture is subscribed to.
struct QuizLectureStreams
{
    QPointer<QuizLectureWatch> sets;
    QPointer<QuizLectureWatch> notes;
    QPointer<QuizLectureWatch> attempts;
};

/// The parts of a lecture's quiz data not yet delivered since it was subscribed.
struct QuizAwaitedParts
{
    bool sets = false;
    bool notes = false;

    bool none() const { return !sets && !notes; }
};

/// What one build of the quiz state keeps besides the state itself: the subscriptions and caches of the followed
/// lectures and the sets being generated. A rebuild starts from a fresh one, and a late step of an earlier build
/// finds that the one it holds is no longer the notifier's.
struct QuizCycleState
{
    QHash<QString, QuizLectureStreams> streams;
    /// Moved on by every cancel and every subscription of a lecture; a delivery counts only with the current one.
    QHash<QString, int> streamGens;
    /// The last lists the streams or a load delivered, per lecture.
    QHash<QString, QList<QuizSession>> setsCache;
    QHash<QString, QList<WrongAnswer>> notesCache;
    QHash<QString, QList<SelfCheckAttempt>> attemptsCache;
    QHash<QString, QuizAwaitedParts> awaited;
    /// The sets shown while they are being generated, in the order their generations started.
    QList<QuizSession> pending;
    /// Per lecture: placeholder ids its next publish leaves out (their generation failed).
    QHash<QString, QSet<QString>> hiddenPlaceholders;

    /// Ends the lecture's subscriptions; what they deliver later counts no more.
    void cancel(const QString &lectureId);
    /// Forgets the lecture's caches, awaited parts and hidden placeholders.
    void forget(const QString &lectureId);
    /// Ends every subscription.
    void close();
};

} // namespace tavoni
