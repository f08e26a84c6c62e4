/*
 * Hands authentication events to subscribed listeners, one event at a time. publish() queues an
 * event and, unless a delivery is already running, drains the queue through State::deliver();
 * subscribe() adds a listener and posts a replay of the latest event for it. All data sits in a
 * shared State, which subscriptions and posted replays hold only weakly, so they do nothing once
 * the hub is gone.
 */
#include "platform/auth/auth_event_hub.h"

#include "platform/async/next_turn.h"
#include "platform/log/log.h"

#include <algorithm>

namespace tavoni::auth {

struct AuthEventHub::State
{
    struct Listener
    {
        quint64 id;
        AuthClient::EventListener callback;
        /// Set once the listener got an event, so a replay never brings an older one after a newer.
        bool heardAny = false;
    };

    QList<Listener> listeners;
    quint64 nextId = 1;
    std::optional<AuthEvent> latest;
    std::deque<AuthEvent> queue;
    bool delivering = false;

    // The pointer is good only until the list changes, so it must not be used after a callback has
    // run.
    Listener *find(quint64 id)
    {
        const auto it
            = std::find_if(listeners.begin(), listeners.end(), [id](const Listener &l) { return l.id == id; });
        return it == listeners.end() ? nullptr : &*it;
    }

    static void call(const AuthClient::EventListener &callback, const AuthEvent &event)
    {
        try {
            callback(event);
        } catch (const std::exception &e) {
            log::write(
                QStringLiteral("[Auth] 이벤트 처리 중 예외(다른 구독자는 계속): ") + QString::fromUtf8(e.what()));
        } catch (...) {
            log::write(QStringLiteral("[Auth] 이벤트 처리 중 알 수 없는 예외(다른 구독자는 계속)"));
        }
    }

    void deliver(const AuthEvent &event)
    {
        // Set before the listeners run, so one that subscribes during this delivery, and is
        // missing from `ids`, finds an event to have replayed to it.
        latest = event;
        // Listeners may come and go while one runs: walk the ids of this moment and skip those that left.
        QList<quint64> ids;
        for (const Listener &l : listeners)
            ids.append(l.id);
        for (quint64 id : ids) {
            Listener *listener = find(id);
            if (!listener)
                continue;
            listener->heardAny = true;
            // Calls a copy, because the listener may unsubscribe itself or add others, which
            // destroys or moves the stored function while it runs.
            const AuthClient::EventListener callback = listener->callback;
            call(callback, event);
        }
    }
};

AuthEventHub::AuthEventHub()
    : m_state(std::make_shared<State>())
{
}

AuthEventHub::~AuthEventHub() = default;

AuthEventSubscription AuthEventHub::subscribe(AuthClient::EventListener listener)
{
    const quint64 id = m_state->nextId++;
    m_state->listeners.append({ id, std::move(listener) });
    std::weak_ptr<State> weak = m_state;
    if (m_state->latest) {
        async::postToNextTurn([weak, id] {
            const auto state = weak.lock();
            if (!state || !state->latest)
                return;
            State::Listener *listener = state->find(id);
            if (!listener || listener->heardAny)
                return;
            listener->heardAny = true;
            const AuthClient::EventListener callback = listener->callback;
            State::call(callback, *state->latest);
        });
    }
    // Removing the entry is enough to stop a pending replay and the rest of a running delivery,
    // since both look the id up again before they call.
    return AuthEventSubscription([weak, id] {
        if (const auto state = weak.lock())
            state->listeners.removeIf([id](const State::Listener &l) { return l.id == id; });
    });
}

void AuthEventHub::publish(AuthEvent event)
{
    const std::shared_ptr<State> state = m_state; // a listener may let the hub go while it runs
    state->queue.push_back(std::move(event));
    if (state->delivering)
        return;
    // With listeners A and B, an event E2 that A publishes during E1 is only queued here: B gets
    // E1 before anyone gets E2. Exceptions from listeners end in State::call(), so the loop goes
    // on and the flag is cleared.
    state->delivering = true;
    while (!state->queue.empty()) {
        const AuthEvent next = std::move(state->queue.front());
        state->queue.pop_front();
        state->deliver(next);
    }
    state->delivering = false;
}

// Changes when an event's delivery begins; an event still waiting in the queue does not show here
// yet.
std::optional<AuthEvent> AuthEventHub::latest() const
{
    return m_state->latest;
}

} // namespace tavoni::auth
