/*
 * Lets holders of a token learn of a cancellation by flag, future or callback. Copies of the token
 * share one CancelState, and a registration refers to it weakly, so it can remove its callback
 * without keeping the state alive. cancel() sets the flag, runs the callbacks and then completes
 * the future. The state has no lock, so its users must stay on one thread.
 */
#include "platform/async/cancel_token.h"

#include "platform/async/spawn.h"

#include <map>

namespace tavoni::async {

namespace detail {

struct CancelState
{
    bool cancelled = false;
    QString reason;
    Promise<void> cancellation;
    // Ordered by id, so callbacks run in the order they were registered.
    std::map<quint64, std::function<void()>> callbacks;
    // Starts at 1, since 0 marks an empty registration.
    quint64 nextId = 1;
};

} // namespace detail

namespace {

void runCallback(const std::function<void()> &callback)
{
    // A throwing callback is reported and goes no further, so the remaining ones still run.
    try {
        callback();
    } catch (...) {
        reportError(QStringLiteral("[async] "), describeFailure(std::current_exception()));
    }
}

} // namespace

CancelRegistration::CancelRegistration(CancelRegistration &&other) noexcept
    : m_state(std::move(other.m_state))
    , m_id(std::exchange(other.m_id, 0))
{
}

CancelRegistration &CancelRegistration::operator=(CancelRegistration &&other) noexcept
{
    // Without this test a self-move would drop its own callback.
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancelRegistration::~CancelRegistration()
{
    reset();
}

void CancelRegistration::reset()
{
    // Erasing an id that has already run finds nothing and is harmless.
    if (auto state = m_state.lock())
        state->callbacks.erase(m_id);
    m_state.reset();
    m_id = 0;
}

CancelToken::CancelToken()
    : m_state(std::make_shared<detail::CancelState>())
{
}

void CancelToken::cancel(const QString &reason) const
{
    if (m_state->cancelled)
        return;
    // Set before the callbacks run, so a nested cancel() returns at once and a nested onCancel()
    // runs its callback directly.
    m_state->cancelled = true;
    m_state->reason = reason;
    // One at a time off the table: a callback may drop another one's registration, and that one must then not run.
    auto keepAlive = m_state;
    while (!keepAlive->callbacks.empty()) {
        auto first = keepAlive->callbacks.begin();
        std::function<void()> callback = std::move(first->second);
        keepAlive->callbacks.erase(first);
        runCallback(callback);
    }
    keepAlive->cancellation.setValue();
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

QString CancelToken::reason() const
{
    return m_state->reason;
}

Future<void> CancelToken::whenCancelled() const
{
    return m_state->cancellation.future();
}

CancelRegistration CancelToken::onCancel(std::function<void()> callback) const
{
    if (m_state->cancelled) {
        runCallback(callback);
        return {};
    }
    const quint64 id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    // The caller must keep the registration: discarding it removes the callback at once.
    return CancelRegistration(m_state, id);
}

} // namespace tavoni::async
