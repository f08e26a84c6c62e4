#pragma once

#include "app/services/quiz/quiz_services.h"

#include <functional>

namespace tavoni {

class QuizPresence;
class QuizRepository;
namespace state {
class Container;
}

/// The run's quiz services: each operation goes to the quiz repository and its device copy; dropping the quiz
/// screens' state rebuilds it in place, when a screen made it.
class AppQuizServices final : public QuizServices
{
public:
    /// `repository` and `presence` must outlive the services; `run` answers the run's container, null before it.
    AppQuizServices(QuizRepository &repository, QuizPresence &presence, std::function<state::Container *()> run);

    RefreshTicket captureAllRefresh() override;
    QuizServerListMark markBeforeServerList() override;
    std::function<bool()> serverListGuard(QString lectureId, QuizServerListMark mark) override;
    QCoro::Task<QSet<QString>> lectureIdsWithWrongAnswers(QStringList lectureIds) override;
    QCoro::Task<void> replaceWrongAnswersFromServer(QString lectureId, QJsonArray wrongNotes,
        std::function<bool()> guard, QList<QueuedEdit> queueSnapshot) override;
    QCoro::Task<QSet<QString>> purgeLecture(QString lectureId) override;
    QCoro::Task<void> resetSample() override;
    void invalidateQuizProvider() override;
    void invalidateQuizAnswerUiProvider() override;

private:
    QuizRepository &m_repository;
    QuizPresence &m_presence;
    std::function<state::Container *()> m_run;
};

} // namespace tavoni
