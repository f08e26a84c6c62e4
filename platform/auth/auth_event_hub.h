#pragma once

#include "platform/auth/auth_client.h"

#include <QList>

#include <deque>
#include <memory>

namespace tavoni::auth {

/// The event stream of the authentication client. A new listener gets the latest event on a later turn of the event
/// loop (only while still subscribed, and only if no newer event reached it first); every published event reaches
/// the listeners synchronously in the order they subscribed. An event published from inside a listener is delivered
/// after the current one has reached everybody, so each listener sees the events in order. A listener that throws is
/// logged and the others still get the event. UI thread only.
class AuthEventHub
{
public:
    AuthEventHub();
    ~AuthEventHub();
    AuthEventHub(const AuthEventHub &) = delete;
    AuthEventHub &operator=(const AuthEventHub &) = delete;

    AuthEventSubscription subscribe(AuthClient::EventListener listener);
    void publish(AuthEvent event);
    /// The event published last, if any.
    std::optional<AuthEvent> latest() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::auth
