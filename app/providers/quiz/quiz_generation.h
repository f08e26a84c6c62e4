#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

namespace tavoni {

class QuizNotifier;

/// The making of new sets: a placeholder shown as being generated from the moment it is asked for, the backend's
/// questions read item by item, the ready set stored on the device, and what a failure leaves in the state (the
/// cap notice, or a message with the consent flag).
class QuizGeneration
{
public:
    explicit QuizGeneration(QuizNotifier &notifier)
        : m_n(notifier)
    {
    }

    QCoro::Task<void> createSession(qint64 count, QString lectureId, QString quizType);
    void clearError();
    void clearCapNotice();

private:
    /// "quiz_", the time in milliseconds, "_" and a number counted for the run: two generations started in the same
    /// millisecond, even across rebuilds, never share an id.
    QString nextPlaceholderId();

    QuizNotifier &m_n;
    qint64 m_placeholders = 0;
};

} // namespace tavoni
