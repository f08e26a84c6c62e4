#pragma once

#include "app/providers/quiz/quiz_presence.h"
#include "app/services/quiz/quiz_repository.h"
#include "app/startup/app_quiz_services.h"
#include "app/startup/composition_basics.h"

#include <functional>

namespace tavoni {

class SyncQueueSnapshot;
namespace state {
class Overrides;
}

/// The run's quizzes: the one quiz repository, made with the composition since the sample lecture is reset before
/// the run's container exists, the quiz services over it, and where the quiz state says it exists (the account
/// flows rebuild it there); all lent to that container. The repository reaches
/// the backend, the offline edit queue and the telemetry through the container once it exists.
class QuizInstall
{
public:
    /// `queue` answers the run's offline edit queue as a snapshot reader; it is asked only once the run started.
    QuizInstall(CompositionBasics basics, std::function<SyncQueueSnapshot &()> queue);
    QuizInstall(const QuizInstall &) = delete;
    QuizInstall &operator=(const QuizInstall &) = delete;

    QuizServices &services() { return m_services; }

    /// Lends the repository, the presence, the quiz services and the remembered creation count to the run's container.
    void install(state::Overrides &overrides);

private:
    CompositionBasics m_basics;
    QuizRepository m_repository;
    QuizPresence m_presence;
    AppQuizServices m_services { m_repository, m_presence };
};

} // namespace tavoni
