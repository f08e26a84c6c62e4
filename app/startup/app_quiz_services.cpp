/*
 * Adapts the quiz repository to the service interface and drops quiz screen state when the account
 * changes. Several methods return tasks although their work is synchronous: a QCoro task starts at
 * once, so the repository call has run before the caller gets the task. Refreshing from the server
 * takes several calls: take a mark before fetching, turn it into a guard for the lecture, then
 * pass that guard along with the replacement.
 */
#include "app/startup/app_quiz_services.h"

#include "app/providers/quiz/quiz_answer_ui.h"
#include "app/providers/quiz/quiz_notifier.h"
#include "app/providers/quiz/quiz_presence.h"
#include "app/services/library/queued_quiz_edits.h"
#include "app/services/quiz/quiz_repository.h"
#include "platform/state/container.h"

namespace tavoni {

AppQuizServices::AppQuizServices(
    QuizRepository &repository, QuizPresence &presence, std::function<state::Container *()> run)
    : m_repository(repository)
    , m_presence(presence)
    , m_run(std::move(run))
{
}

void AppQuizServices::invalidateQuizAnswerUiProvider()
{
    // The answers a solver showed open belong to the account that gave them.
    if (state::Container *container = m_run ? m_run() : nullptr)
        container->invalidate(quizAnswerUiProvider);
}

void AppQuizServices::invalidateQuizProvider()
{
    // A quiz state nobody made is empty already; the next read makes it for the new account.
    if (QuizNotifier *notifier = m_presence.notifier())
        notifier->rebuild();
}

RefreshTicket AppQuizServices::captureAllRefresh()
{
    return m_repository.copy().captureAllRefresh();
}

QuizServerListMark AppQuizServices::markBeforeServerList()
{
    // Must be taken before the request goes out; a mark taken after the reply could not tell what
    // changed locally while the request was under way.
    return m_repository.markBeforeServerList();
}

std::function<bool()> AppQuizServices::serverListGuard(QString lectureId, QuizServerListMark mark)
{
    return m_repository.serverListGuard(std::move(lectureId), std::move(mark));
}

QCoro::Task<QSet<QString>> AppQuizServices::lectureIdsWithWrongAnswers(QStringList lectureIds)
{
    co_return m_repository.copy().lectureIdsWithWrongAnswers(lectureIds);
}

QCoro::Task<void> AppQuizServices::replaceWrongAnswersFromServer(
    QString lectureId, QJsonArray wrongNotes, std::function<bool()> guard, QList<QueuedEdit> queueSnapshot)
{
    // The queued edits come from the caller's snapshot, narrowed to this lecture, and not from the
    // queue as it stands now. The guard goes to the device copy uncalled, so it is evaluated there
    // and not at this point.
    m_repository.copy().replaceWrongAnswersFromServer(
        lectureId, wrongNotes, guard, queuedQuizEditsOf(lectureId, queueSnapshot));
    // Nothing is awaited above; this statement is what makes the function a coroutine that can
    // return a task.
    co_return;
}

QCoro::Task<QSet<QString>> AppQuizServices::purgeLecture(QString lectureId)
{
    // The ids returned are those the repository reports for the purge, passed through unchanged.
    co_return m_repository.purgeLecture(lectureId);
}

QCoro::Task<void> AppQuizServices::resetSample()
{
    m_repository.resetSample();
    co_return;
}

} // namespace tavoni
