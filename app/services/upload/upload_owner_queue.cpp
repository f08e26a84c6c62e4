/*
 * Serves waiting owners one after another in a single drain coroutine that ends when the list is
 * empty. schedule adds an owner and starts the drain if none is running; the stored runner future
 * both marks the queue as busy and lets waitForRunner wait. The drain and the waiters share
 * ownership of the state, so it lasts until they finish.
 */
#include "app/services/upload/upload_owner_queue.h"

#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

struct UploadOwnerQueue::State
{
    Work work;
    QString tag;
    QStringList pending;
    std::optional<async::Future<void>> runner;
};

UploadOwnerQueue::UploadOwnerQueue(Work work, QString tag)
    : m_state(std::make_shared<State>())
{
    m_state->work = std::move(work);
    m_state->tag = std::move(tag);
}

void UploadOwnerQueue::schedule(const QString &ownerUserId)
{
    if (!m_state->pending.contains(ownerUserId))
        m_state->pending.append(ownerUserId);
    if (!m_state->runner)
        start(m_state);
}

void UploadOwnerQueue::start(const std::shared_ptr<State> &state)
{
    // The runner is in place before the drain's first step runs, so a pass that finishes without waiting still
    // finds it to clear.
    async::Promise<void> finished;
    state->runner = finished.future();
    async::spawn(drain(state, finished), state->tag);
}

QCoro::Task<void> UploadOwnerQueue::drain(std::shared_ptr<State> state, async::Promise<void> finished)
{
    while (!state->pending.isEmpty()) {
        // Taken off the list before its pass, so an owner scheduled during that pass is added
        // again and served once more.
        const QString owner = state->pending.takeFirst();
        try {
            QCoro::Task<void> pass = state->work(owner);
            co_await std::move(pass);
        } catch (const std::exception &error) {
            log::write(state->tag + QStringLiteral("pass failed: ") + QString::fromUtf8(error.what()));
        } catch (...) {
            log::write(state->tag + QStringLiteral("pass failed"));
        }
    }
    // Cleared before the future completes, so a woken waiter finds a runner only if a new drain
    // has started.
    state->runner.reset();
    finished.setValue();
}

QCoro::Task<void> UploadOwnerQueue::request(QString ownerUserId)
{
    schedule(ownerUserId);
    QCoro::Task<void> idle = waitForRunner();
    co_await std::move(idle);
}

QCoro::Task<void> UploadOwnerQueue::waitForRunner()
{
    std::shared_ptr<State> state = m_state;
    // A loop, because another drain may be running by the time the waiter resumes.
    while (state->runner) {
        const async::Future<void> current = *state->runner;
        co_await current;
    }
}

std::optional<async::Future<void>> UploadOwnerQueue::runner() const
{
    return m_state->runner;
}

void UploadOwnerQueue::forget(const QString &ownerUserId)
{
    m_state->pending.removeAll(ownerUserId);
}

QStringList UploadOwnerQueue::pending() const
{
    return m_state->pending;
}

} // namespace tavoni
