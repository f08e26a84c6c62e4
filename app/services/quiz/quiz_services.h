#pragma once

#include "app/services/session/refresh_guard.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QJsonArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavoni {

// The offline edit queue's entries; the library includes this header, so it is only named here.
struct QueuedEdit;

/// Taken before a server list of quiz data is fetched: the local quiz copy's refresh ticket and the lectures
/// whose quiz answer was being submitted at that moment.
struct QuizServerListMark
{
    RefreshTicket ticket;
    QSet<QString> solvesInFlight;
};

/// Quizzes as the sign-in state, the initial sync, the sample lecture and the lecture clean-ups use them; the quiz
/// install of the composition root serves them, tests hand recording fakes.
class QuizServices
{
public:
    virtual ~QuizServices() = default;

    /// A ticket covering every local quiz write, taken before a server list is fetched.
    virtual RefreshTicket captureAllRefresh() = 0;
    /// The mark to take before a server list of quiz data is fetched.
    virtual QuizServerListMark markBeforeServerList() = 0;
    /// The test a server list of the lecture must pass inside its write: false when a quiz answer of the lecture
    /// was or is being submitted, else whether the local quiz copy is unchanged since the mark.
    virtual std::function<bool()> serverListGuard(QString lectureId, QuizServerListMark mark) = 0;
    /// Those of the lectures that have wrong-answer notes in the local copy.
    virtual QCoro::Task<QSet<QString>> lectureIdsWithWrongAnswers(QStringList lectureIds) = 0;
    /// Replaces the lecture's stored wrong answers by the server's list (read item by item) in one write that runs
    /// only while `guard` passes, keeping the additions and removals still waiting in `queueSnapshot`.
    virtual QCoro::Task<void> replaceWrongAnswersFromServer(
        QString lectureId, QJsonArray wrongNotes, std::function<bool()> guard, QList<QueuedEdit> queueSnapshot)
        = 0;
    /// Removes the lecture's quiz sessions, wrong answers and self-check attempts in one write; the result holds
    /// the local and server ids of the removed sessions.
    virtual QCoro::Task<QSet<QString>> purgeLecture(QString lectureId) = 0;
    /// Empties the sample lecture's local quiz sets, wrong answers and self-check attempts.
    virtual QCoro::Task<void> resetSample() = 0;
    /// Drops the quiz screens' state; it is made anew on the next read.
    virtual void invalidateQuizProvider() = 0;
    /// Drops the answers picked on the quiz screen and not yet submitted.
    virtual void invalidateQuizAnswerUiProvider() = 0;
};

/// The run's quiz services; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<QuizServices> quizServicesProvider;

} // namespace tavoni
