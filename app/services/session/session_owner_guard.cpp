#include "app/services/session/session_owner_guard.h"

#include "app/services/session/sign_out_intent.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

struct GuardState
{
    auth::AuthClient *client = nullptr;
    auth::AuthEventSubscription subscription;
    std::optional<auth::Session> accepted;
    bool signedOut = false;
};

GuardState &guard()
{
    static GuardState state;
    return state;
}

void accept(const auth::Session &session)
{
    guard().accepted = session;
    guard().signedOut = false;
}

bool clientHoldsUser(const auth::AuthClient &client, const QString &userId)
{
    const std::optional<auth::Session> current = client.currentSession();
    return current && current->user.id == userId;
}

QCoro::Task<void> discardStaleSession(auth::AuthClient *client, QString staleUserId)
{
    // Decided on an earlier turn: a sign-in that came in since must not be thrown away with the stale session.
    if (guard().client != client || !clientHoldsUser(*client, staleUserId))
        co_return;
    SignOutIntent::mark(SignOutSource::staleSessionDiscarded);
    try {
        co_await client->signOut();
    } catch (...) {
        log::write(QStringLiteral("[auth] 낡은 세션 지우기 실패: ") + async::describeFailure(std::current_exception()));
    }
}

QCoro::Task<void> restoreAccepted(auth::AuthClient *client, auth::Session accepted, QString intruderId)
{
    if (guard().client != client || guard().accepted != accepted || !clientHoldsUser(*client, intruderId))
        co_return;
    try {
        co_await client->restoreSession(accepted.json);
    } catch (...) {
        log::write(
            QStringLiteral("[auth] 받아들인 세션 되돌리기 실패: ") + async::describeFailure(std::current_exception()));
    }
}

// The client delivers events synchronously; calling back into it from inside its own delivery would let later
// listeners (the notifier) see the answer before the event that caused it. The follow-up starts on the next turn.
template<typename Start> void startSoon(Start start)
{
    async::postToNextTurn([start = std::move(start)]() mutable { async::spawn(start(), QStringLiteral("[auth] ")); });
}

} // namespace

void SessionOwnerGuard::attach(auth::AuthClient &client)
{
    GuardState &state = guard();
    state.subscription.reset();
    state.client = &client;
    state.accepted = client.currentSession();
    state.signedOut = false;
    state.subscription = client.subscribe([](const auth::AuthEvent &event) { onEvent(event); });
}

void SessionOwnerGuard::detach()
{
    GuardState &state = guard();
    state.subscription.reset();
    state.client = nullptr;
    state.accepted.reset();
    state.signedOut = false;
}

bool SessionOwnerGuard::isAttached()
{
    return guard().client != nullptr;
}

bool SessionOwnerGuard::admitsCurrentSession(const std::optional<auth::Session> &session)
{
    const std::optional<auth::Session> &accepted = guard().accepted;
    return !session || !accepted || session->user.id == accepted->user.id;
}

void SessionOwnerGuard::recordSignedOut()
{
    guard().accepted.reset();
    guard().signedOut = true;
}

const std::optional<auth::Session> &SessionOwnerGuard::acceptedSession()
{
    return guard().accepted;
}

bool SessionOwnerGuard::hasSignedOut()
{
    return guard().signedOut;
}

void SessionOwnerGuard::onEvent(const auth::AuthEvent &event)
{
    using Kind = auth::AuthEventKind;
    if (event.relayed) {
        if (event.session)
            accept(*event.session);
        else if (event.kind == Kind::signedOut)
            recordSignedOut();
        return;
    }
    switch (event.kind) {
    case Kind::initialSession:
    case Kind::passwordRecovery:
    case Kind::signedIn:
    case Kind::userUpdated:
    case Kind::mfaChallengeVerified:
        if (event.session)
            accept(*event.session);
        return;
    case Kind::signedOut:
        // Without a recorded reason the notifier decides whether this was a ghost sign-out.
        if (SignOutIntent::recentSourceOrUnknown() != SignOutSource::unknown)
            recordSignedOut();
        return;
    case Kind::tokenRefreshed:
        if (event.session)
            judgeRefresh(*event.session);
        return;
    case Kind::userDeleted:
        return;
    }
}

void SessionOwnerGuard::judgeRefresh(const auth::Session &refreshed)
{
    GuardState &state = guard();
    if (!state.accepted) {
        if (!state.signedOut) {
            accept(refreshed);
            return;
        }
        if (!state.client || !clientHoldsUser(*state.client, refreshed.user.id))
            return;
        log::write(QStringLiteral("[auth] 로그아웃 뒤 도착한 앞 계정 토큰 갱신 — 세션을 지운다"));
        startSoon([client = state.client, userId = refreshed.user.id] { return discardStaleSession(client, userId); });
        return;
    }
    if (state.accepted->user.id == refreshed.user.id) {
        state.accepted = refreshed;
        return;
    }
    if (!state.client || !clientHoldsUser(*state.client, refreshed.user.id))
        return;
    log::write(QStringLiteral("[auth] 앞 계정의 늦은 토큰 갱신이 지금 계정을 덮음 — 받아들인 세션으로 되돌린다"));
    startSoon([client = state.client, accepted = *state.accepted, intruderId = refreshed.user.id] {
        return restoreAccepted(client, accepted, intruderId);
    });
}

} // namespace tavoni
