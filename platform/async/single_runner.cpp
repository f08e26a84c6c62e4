#include "platform/async/single_runner.h"

namespace tavoni::async {

struct SingleRunner::State
{
    Run run;
    bool running = false;
    bool runAgain = false;
};

SingleRunner::SingleRunner(Run run)
    : m_state(std::make_shared<State>())
{
    m_state->run = std::move(run);
}

Future<void> SingleRunner::request()
{
    if (m_state->running) {
        m_state->runAgain = true;
        return Future<void>::ready();
    }
    m_state->running = true;
    return toFuture(runWhileAsked(m_state));
}

bool SingleRunner::isRunning() const
{
    return m_state->running;
}

QCoro::Task<void> SingleRunner::runWhileAsked(std::shared_ptr<State> state)
{
    try {
        do {
            state->runAgain = false;
            co_await state->run();
        } while (state->runAgain);
    } catch (...) {
        state->running = false;
        state->runAgain = false;
        throw;
    }
    state->running = false;
}

} // namespace tavoni::async
