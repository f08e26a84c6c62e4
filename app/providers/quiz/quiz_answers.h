#pragma once

#include "app/models/notes/study_check_parse.h"
#include "app/models/quiz/quiz_solve_item.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

namespace tavoni {

class QuizNotifier;

/// Solving: the solve items of a lecture's sets and self-check questions, each lecture's queue and place in it,
/// and the recording of answers, which never fails towards the screens: an answer the device could not store is
/// logged and told through `QuizNotifier::answerNotSaved`, and still reaches the server or the offline queue.
class QuizAnswers
{
public:
    explicit QuizAnswers(QuizNotifier &notifier)
        : m_n(notifier)
    {
    }

    QList<QuizSolveItem> aiSetItems(const QString &lectureId) const;
    QList<QuizSolveItem> selfCheckItems(const QString &lectureId, const QList<StudyCheckPair> &questions) const;
    void startQueue(
        const QString &lectureId, const QList<QuizSolveItem> &items, const QString &title, QuizQueueKind kind);
    void nextQuestion(const QString &lectureId);
    void previousQuestion(const QString &lectureId);
    void endSession(const QString &lectureId);
    QCoro::Task<void> submitSolveResult(bool correct, QuizSolveItem item, QString lectureId, QString userAnswer);

private:
    void moveTo(const QString &lectureId, qint64 index);
    void clearLoadError(const QString &lectureId);

    QuizNotifier &m_n;
};

} // namespace tavoni
