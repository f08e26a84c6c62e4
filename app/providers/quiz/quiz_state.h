#pragma once

#include "app/models/quiz/quiz_session.h"
#include "app/models/quiz/quiz_solve_item.h"
#include "app/models/quiz/self_check_attempt.h"
#include "app/models/quiz/wrong_answer.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

namespace tavoni {

struct QuizStateChange;

/// What every quiz screen reads: the sets and wrong-answer notes of every lecture published so far (sets still
/// being generated among them), each lecture's self-check attempts, solving queue and place in it, and the errors
/// of loads and generations. A value: a change makes a new state through `copyWith`, and Qt's shared containers
/// keep every field that did not change shared with the previous state.
class QuizState
{
    Q_GADGET

public:
    /// The lecture's solving queue; empty when it has none.
    QList<QuizSolveItem> currentQueueFor(const QString &lectureId) const
    {
        return activeQueueByLecture.value(lectureId);
    }
    /// The place in the lecture's queue; 0 when it has none.
    qint64 currentIndexFor(const QString &lectureId) const { return currentIndexByLecture.value(lectureId, 0); }
    std::optional<QString> currentQueueTitleFor(const QString &lectureId) const;
    std::optional<QString> loadErrorFor(const QString &lectureId) const;
    /// The lecture's self-check attempts by check key; empty when none were published.
    QHash<QString, SelfCheckAttempt> selfCheckAttemptsFor(const QString &lectureId) const
    {
        return selfCheckAttemptsByLecture.value(lectureId);
    }

    QuizState copyWith(const QuizStateChange &change) const;

    QList<QuizSession> sessions;
    QHash<QString, QList<QuizSolveItem>> activeQueueByLecture;
    QHash<QString, QString> activeQueueTitleByLecture;
    QHash<QString, qint64> currentIndexByLecture;
    QList<WrongAnswer> wrongAnswers;
    QHash<QString, QHash<QString, SelfCheckAttempt>> selfCheckAttemptsByLecture;
    /// The Korean message of the last failed set generation.
    std::optional<QString> lastError;
    /// A Korean message per lecture whose quiz data failed to load.
    QHash<QString, QString> loadErrorByLecture;
    /// The last generation failed for want of the AI-processing consent.
    bool lastErrorNeedsAiConsent = false;
    /// The lecture whose generation met the backend's cap of questions.
    std::optional<QString> capNoticeLectureId;

    friend bool operator==(const QuizState &, const QuizState &) = default;
};

/// One change of the quiz state; a field left none stays.
struct QuizStateChange
{
    std::optional<QList<QuizSession>> sessions;
    std::optional<QHash<QString, QList<QuizSolveItem>>> activeQueueByLecture;
    std::optional<QHash<QString, QString>> activeQueueTitleByLecture;
    std::optional<QHash<QString, qint64>> currentIndexByLecture;
    std::optional<QList<WrongAnswer>> wrongAnswers;
    std::optional<QHash<QString, QHash<QString, SelfCheckAttempt>>> selfCheckAttemptsByLecture;
    std::optional<QString> lastError;
    std::optional<QHash<QString, QString>> loadErrorByLecture;
    std::optional<bool> lastErrorNeedsAiConsent;
    std::optional<QString> capNoticeLectureId;
    /// Empties `lastError` and clears `lastErrorNeedsAiConsent`, whatever the two fields above say.
    bool clearLastError = false;
    /// Empties `capNoticeLectureId`, whatever the field above says.
    bool clearCapNotice = false;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::QuizState)
