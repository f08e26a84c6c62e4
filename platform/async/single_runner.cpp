#include "platform/async/single_runner.h"

#include <optional>

namespace tavoni::async {

struct SingleRunner::State
{
    Run run;
    bool running = false;
    // The requests made during the current run, served together by the run after it.
    std::optional<Promise<void>> next;
};

SingleRunner::SingleRunner(Run run)
    : m_state(std::make_shared<State>())
{
    m_state->run = std::move(run);
}

Future<void> SingleRunner::request()
{
    if (m_state->running) {
        if (!m_state->next)
            m_state->next.emplace();
        return m_state->next->future();
    }
    m_state->running = true;
    Promise<void> served;
    runWhileAsked(m_state, served);
    return served.future();
}

bool SingleRunner::isRunning() const
{
    return m_state->running;
}

QCoro::Task<void> SingleRunner::runWhileAsked(std::shared_ptr<State> state, Promise<void> served)
{
    for (;;) {
        try {
            QCoro::Task<void> work = state->run();
            co_await std::move(work);
            served.setValue();
        } catch (...) {
            // Reported to those this run served; those who asked during it still get their run.
            served.setException(std::current_exception());
        }
        if (!state->next)
            break;
        served = *std::exchange(state->next, std::nullopt);
    }
    state->running = false;
}

} // namespace tavoni::async
