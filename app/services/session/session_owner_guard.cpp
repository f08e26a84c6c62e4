/*
 * Tracks the accepted session from the client's events and corrects the client when a late token
 * refresh puts another account's session into it. Events either update the shared state directly
 * or, for refreshes, pass through a judgement that compares user ids. A correction never runs
 * inside the event: it is started on the next turn and checks its conditions again before touching
 * the client. The same state answers the queries about the accepted session and a recorded
 * sign-out.
 */
#include "app/services/session/session_owner_guard.h"

#include "app/services/session/sign_out_intent.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

// Compares user ids only, so a session of the same user with newer tokens still counts as held.
bool clientHoldsUser(const auth::AuthClient &client, const QString &userId)
{
    const std::optional<auth::Session> current = client.currentSession();
    return current && current->user.id == userId;
}

// The client delivers events synchronously; calling back into it from inside its own delivery would let later
// listeners (the notifier) see the answer before the event that caused it. The follow-up starts on the next turn.
template<typename Start> void startSoon(Start start)
{
    async::postToNextTurn([start = std::move(start)]() mutable { async::spawn(start(), QStringLiteral("[auth] ")); });
}

} // namespace

// An accepted session and a recorded sign-out exclude each other: each transition sets one and
// clears the other. Both are empty after a detach, or after attaching to a client without a
// session.
struct SessionOwnerGuard::State
{
    auth::AuthClient *client = nullptr;
    auth::AuthEventSubscription subscription;
    std::optional<auth::Session> accepted;
    bool signedOut = false;

    void accept(const auth::Session &session)
    {
        accepted = session;
        signedOut = false;
    }

    void recordSignedOut()
    {
        accepted.reset();
        signedOut = true;
    }

    static void onEvent(const std::weak_ptr<State> &guard, const auth::AuthEvent &event);
    static void judgeRefresh(const std::shared_ptr<State> &state, const auth::Session &refreshed);
    // Both follow-ups take their arguments by value, because the closure that starts them may be
    // gone while they are suspended.
    static QCoro::Task<void> discardStaleSession(
        std::weak_ptr<State> guard, auth::AuthClient *client, QString staleUserId);
    static QCoro::Task<void> restoreAccepted(
        std::weak_ptr<State> guard, auth::AuthClient *client, auth::Session accepted, QString intruderId);
};

void SessionOwnerGuard::State::onEvent(const std::weak_ptr<State> &guard, const auth::AuthEvent &event)
{
    const std::shared_ptr<State> state = guard.lock();
    if (!state)
        return;
    using Kind = auth::AuthEventKind;
    // A relayed event is taken as it stands: even a refresh with another user's session is
    // accepted without judgement, and its sign-out needs no recorded reason.
    if (event.relayed) {
        if (event.session)
            state->accept(*event.session);
        else if (event.kind == Kind::signedOut)
            state->recordSignedOut();
        return;
    }
    switch (event.kind) {
    case Kind::initialSession:
    case Kind::passwordRecovery:
    case Kind::signedIn:
    case Kind::userUpdated:
    case Kind::mfaChallengeVerified:
        if (event.session)
            state->accept(*event.session);
        return;
    case Kind::signedOut:
        // Without a recorded reason the notifier decides whether this was a ghost sign-out.
        if (SignOutIntent::recentSourceOrUnknown() != SignOutSource::unknown)
            state->recordSignedOut();
        return;
    case Kind::tokenRefreshed:
        // A refresh is the one kind whose session may belong to an account already left, so it is
        // judged instead of accepted outright.
        if (event.session)
            judgeRefresh(state, *event.session);
        return;
    case Kind::userDeleted:
        return;
    }
}

void SessionOwnerGuard::State::judgeRefresh(const std::shared_ptr<State> &state, const auth::Session &refreshed)
{
    const std::weak_ptr<State> guard = state;
    if (!state->accepted) {
        // Nothing accepted and no sign-out recorded means there is no account to contradict, so
        // the first refresh is adopted.
        if (!state->signedOut) {
            state->accept(refreshed);
            return;
        }
        // If the client has already moved to another user or to none, there is nothing left to
        // clear.
        if (!state->client || !clientHoldsUser(*state->client, refreshed.user.id))
            return;
        log::write(QStringLiteral("[auth] 로그아웃 뒤 도착한 앞 계정 토큰 갱신 — 세션을 지운다"));
        startSoon([guard, client = state->client, userId = refreshed.user.id] {
            return discardStaleSession(guard, client, userId);
        });
        return;
    }
    // Same user with renewed tokens: the stored copy must follow, since a restore would write it
    // back. The sign-out flag is already false here.
    if (state->accepted->user.id == refreshed.user.id) {
        state->accepted = refreshed;
        return;
    }
    if (!state->client || !clientHoldsUser(*state->client, refreshed.user.id))
        return;
    log::write(QStringLiteral("[auth] 앞 계정의 늦은 토큰 갱신이 지금 계정을 덮음 — 받아들인 세션으로 되돌린다"));
    // The accepted session is copied now, so the follow-up can tell whether it changed in between.
    // With B accepted and A refreshed late, it carries B's session and A's id.
    startSoon([guard, client = state->client, accepted = *state->accepted, intruderId = refreshed.user.id] {
        return restoreAccepted(guard, client, accepted, intruderId);
    });
}

QCoro::Task<void> SessionOwnerGuard::State::discardStaleSession(
    std::weak_ptr<State> guard, auth::AuthClient *client, QString staleUserId)
{
    // Decided on an earlier turn: a sign-in that came in since must not be thrown away with the stale session, and
    // a guard that is gone or follows another client no longer speaks for this one.
    const std::shared_ptr<State> state = guard.lock();
    if (!state || state->client != client || !clientHoldsUser(*client, staleUserId))
        co_return;
    // Marked before the sign-out so that the resulting event finds a known reason and is recorded
    // as a sign-out at once.
    SignOutIntent::mark(SignOutSource::staleSessionDiscarded);
    try {
        co_await client->signOut();
    } catch (...) {
        log::write(QStringLiteral("[auth] 낡은 세션 지우기 실패: ") + async::describeFailure(std::current_exception()));
    }
}

QCoro::Task<void> SessionOwnerGuard::State::restoreAccepted(
    std::weak_ptr<State> guard, auth::AuthClient *client, auth::Session accepted, QString intruderId)
{
    const std::shared_ptr<State> state = guard.lock();
    // Compares the whole session, not just the user: if the accepted user's tokens were renewed
    // since, the copy carried here is outdated and must not replace them.
    if (!state || state->client != client || state->accepted != accepted || !clientHoldsUser(*client, intruderId))
        co_return;
    try {
        co_await client->restoreSession(accepted.json);
    } catch (...) {
        log::write(
            QStringLiteral("[auth] 받아들인 세션 되돌리기 실패: ") + async::describeFailure(std::current_exception()));
    }
}

SessionOwnerGuard::SessionOwnerGuard()
    : m_state(std::make_shared<State>())
{
}

// Expires the weak pointers held by the event handler and by follow-ups not yet begun. A follow-up
// already past its lock keeps the state until it ends.
SessionOwnerGuard::~SessionOwnerGuard() = default;

void SessionOwnerGuard::attach(auth::AuthClient &client)
{
    State &state = *m_state;
    // The old subscription goes first, so no event of the previous client is judged against the
    // new one's state.
    state.subscription.reset();
    state.client = &client;
    state.accepted = client.currentSession();
    state.signedOut = false;
    // Subscribed last, once the state is complete. The handler holds a weak pointer because the
    // state owns the subscription, and a shared one would keep the state alive through itself.
    state.subscription = client.subscribe(
        [guard = std::weak_ptr<State>(m_state)](const auth::AuthEvent &event) { State::onEvent(guard, event); });
}

void SessionOwnerGuard::detach()
{
    State &state = *m_state;
    state.subscription.reset();
    state.client = nullptr;
    state.accepted.reset();
    state.signedOut = false;
}

bool SessionOwnerGuard::isAttached() const
{
    return m_state->client != nullptr;
}

bool SessionOwnerGuard::admitsCurrentSession(const std::optional<auth::Session> &session) const
{
    const std::optional<auth::Session> &accepted = m_state->accepted;
    return !session || !accepted || session->user.id == accepted->user.id;
}

void SessionOwnerGuard::recordSignedOut()
{
    m_state->recordSignedOut();
}

// Refers to live state that the next event may change; copy it before suspending.
const std::optional<auth::Session> &SessionOwnerGuard::acceptedSession() const
{
    return m_state->accepted;
}

bool SessionOwnerGuard::hasSignedOut() const
{
    return m_state->signedOut;
}

} // namespace tavoni
