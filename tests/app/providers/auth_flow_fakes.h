#pragma once

// Fakes of what the sign-in notifier and its flows are built with, and the notifier as its flows see it.

#include "app/data/local_data_wipe_service.h"
#include "app/navigation/app_lifecycle.h"
#include "app/providers/account_boundary_flow.h"
#include "app/providers/account_entry_flow.h"
#include "app/providers/auth_flow_host.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/device_settler.h"
#include "app/providers/device_wipe.h"
#include "app/providers/sign_in_verifier_probe.h"
#include "app/providers/sign_out_flow.h"
#include "app/providers/upload_diagnostic_replay_gate.h"
#include "app/providers/upload_quiesce_chain.h"
#include "app/services/session/sign_out_intent.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_client.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tavoni::test {

/// An authentication client whose sign-ins the test answers; sessions and events are those of FakeAuthClient.
/// Every sign-in that succeeds emits signedIn with its session, as the real client does.
class SignInClient final : public auth::AuthClient
{
public:
    using SessionAnswer = std::function<auth::Session()>;

    std::optional<auth::Session> currentSession() const override { return m_events->currentSession(); }
    async::Future<std::optional<auth::Session>> refreshSession() override { return m_events->refreshSession(); }
    QCoro::Task<void> signOut() override { return m_events->signOut(); }
    QCoro::Task<auth::Session> restoreSession(QByteArray json) override { return m_events->restoreSession(json); }
    auth::AuthEventSubscription subscribe(EventListener listener) override { return m_events->subscribe(listener); }

    /// The session and the events, as FakeAuthClient holds them.
    FakeAuthClient &events() { return *m_events; }
    const FakeAuthClient &events() const { return *m_events; }

    /// Starts over as a client that never held a session nor sent an event, with every answer back to success.
    void reset()
    {
        m_events = std::make_unique<FakeAuthClient>();
        browserOpens = true;
        browserFailure.reset();
        browserRequests.clear();
        passwordAnswer = {};
        passwordHold.reset();
        passwordSignIns.clear();
        exchangeAnswer = {};
        exchangedLinks.clear();
    }

    QCoro::Task<bool> signInWithOAuth(QString provider, QUrl redirectTo) override
    {
        browserRequests.append({ provider, redirectTo });
        if (browserFailure)
            throw *browserFailure;
        co_return browserOpens;
    }

    QCoro::Task<auth::Session> signInWithPassword(QString email, QString password) override
    {
        passwordSignIns.append({ email, password });
        if (passwordHold) {
            const async::Future<void> held = passwordHold->future();
            co_await held;
        }
        co_return signIn(passwordAnswer ? passwordAnswer() : makeSession(email, email + "-token"));
    }

    QCoro::Task<auth::Session> exchangeCodeFromLink(QUrl link) override
    {
        exchangedLinks.append(link);
        co_return signIn(exchangeAnswer ? exchangeAnswer() : makeSession("link-user", "link-token"));
    }

    auth::Session signIn(const auth::Session &session)
    {
        m_events->emitEvent(auth::AuthEventKind::signedIn, session);
        return session;
    }

    /// An answer that fails the way the service refuses: kind Api.
    static SessionAnswer refusal(const char *message, const char *code = "")
    {
        return [message, code]() -> auth::Session {
            throw auth::AuthError(auth::AuthError::Kind::Api, QString::fromUtf8(message), 400, QString::fromUtf8(code));
        };
    }
    /// An answer that fails without reaching the service.
    static SessionAnswer unreachable()
    {
        return []() -> auth::Session {
            throw auth::AuthError(auth::AuthError::Kind::RetryableFetch, QStringLiteral("network unreachable"));
        };
    }

    bool browserOpens = true;
    std::optional<auth::AuthError> browserFailure;
    QList<QPair<QString, QUrl>> browserRequests;
    SessionAnswer passwordAnswer;
    /// While set, a password sign-in waits for it.
    std::optional<async::Promise<void>> passwordHold;
    QList<QPair<QString, QString>> passwordSignIns;
    SessionAnswer exchangeAnswer;
    QList<QUrl> exchangedLinks;

private:
    std::unique_ptr<FakeAuthClient> m_events = std::make_unique<FakeAuthClient>();
};

/// Settling that answers what the test says, or fails.
class ScriptedSettler final : public DeviceSettler
{
public:
    QCoro::Task<DeviceSettlement> settleForAccount(std::optional<QString> userId) override
    {
        settledFor.append(userId.value_or(QStringLiteral("none")));
        if (hold) {
            const async::Future<void> held = hold->future();
            co_await held;
        }
        if (fails)
            throw std::runtime_error("settling broke");
        co_return answer;
    }

    DeviceSettlement answer;
    bool fails = false;
    /// While set, settling waits for it.
    std::optional<async::Promise<void>> hold;
    QStringList settledFor;
};

/// Tells what the test says about a stored verifier, or fails.
class ScriptedVerifierProbe final : public SignInVerifierProbe
{
public:
    QCoro::Task<bool> hasStoredVerifier() override
    {
        if (hold) {
            const async::Future<void> held = hold->future();
            co_await held;
        }
        if (fails)
            throw std::runtime_error("credential store locked");
        co_return stored;
    }
    bool stored = false;
    bool fails = false;
    /// While set, the answer waits for it.
    std::optional<async::Promise<void>> hold;
};

/// Account questions the test answers: each with its value, with a failure, or after a hold is released.
class ScriptedQuestions final : public AccountQuestions
{
public:
    QCoro::Task<SessionStatus> sessionStatus(bool forBoot) override
    {
        ++statusQuestions;
        if (statusHold) {
            const async::Future<void> held = statusHold->future();
            co_await held;
        }
        if (statusFails)
            throw std::runtime_error("no answer");
        co_return SessionStatus { .accountStatus = status.value(QStringLiteral("account_status")).toString(),
            .deletionScheduledAt = status.value(QStringLiteral("deletion_scheduled_at")).typeId() == QMetaType::QString
                ? std::optional(status.value(QStringLiteral("deletion_scheduled_at")).toString())
                : std::nullopt };
    }

    QCoro::Task<QStringList> requiredReconsents() override
    {
        ++reconsentQuestions;
        if (reconsentsHold) {
            const async::Future<void> held = reconsentsHold->future();
            co_await held;
        }
        if (reconsentsFail)
            throw std::runtime_error("no answer");
        co_return reconsents;
    }

    QVariantMap status { { QStringLiteral("account_status"), QStringLiteral("active") } };
    bool statusFails = false;
    /// While set, the session status waits for it.
    std::optional<async::Promise<void>> statusHold;
    int statusQuestions = 0;

    QStringList reconsents;
    bool reconsentsFail = false;
    /// While set, the consent question waits for it.
    std::optional<async::Promise<void>> reconsentsHold;
    int reconsentQuestions = 0;
};

/// The notifier as its flows see it: the state changes by the same rules as in the notifier, and every transition
/// is recorded. What the notifier does after a transition for its other flows, a test adds in `afterTransition`.
class FakeFlowHost final : public AuthFlowHost
{
public:
    struct Step
    {
        AuthPhase to;
        QString reason;
    };

    const AuthState &state() const override { return current; }
    void transition(AuthPhase to, const QString &reason, TransitionFields fields = {}) override
    {
        current = nextAuthState(current, to, fields);
        pending = to == AuthPhase::authenticating
            ? std::optional(PendingSignIn { .since = time::clock().monotonic(), .reason = reason })
            : std::nullopt;
        steps.append({ to, reason });
        if (afterTransition)
            afterTransition();
    }
    const std::optional<PendingSignIn> &pendingSignIn() const override { return pending; }
    bool gone() const override { return disposed; }
    const AuthServices &services() const override { return given; }
    AccountQuestions &questions() override { return asked; }

    QList<AuthPhase> phases() const
    {
        QList<AuthPhase> list;
        for (const Step &step : steps)
            list.append(step.to);
        return list;
    }

    AuthState current;
    std::optional<PendingSignIn> pending;
    bool disposed = false;
    AuthServices given;
    ScriptedQuestions asked;
    QList<Step> steps;
    std::function<void()> afterTransition;
};

/// The flows a restore and a sign-in hand over to, on `host`, without account neighbours: each step that needs one
/// fails, is logged and is skipped, as the flows treat any failing step.
struct HandOverFlows
{
    HandOverFlows(AuthFlowHost &host, prefs::Preferences &preferences)
        : boundary(none, quiesces, &replayGate)
        , wipe(preferences, quiesces, localData, none)
        , entry(host, none, replayGate)
        , signOut(host, boundary, wipe, none)
    {
    }
    static AccountNeighbours none() { throw std::logic_error("no account neighbours here"); }

    UploadDiagnosticReplayGate replayGate;
    UploadQuiesceChain quiesces;
    AccountBoundaryFlow boundary;
    LocalDataWipeService localData;
    DeviceWipe wipe;
    AccountEntryFlow entry;
    SignOutFlow signOut;
};

/// A flow on its own: the host, the services and hand-moved time, without a notifier, a container or a backend.
class FlowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.given = { .client = &client,
            .preferences = &preferences,
            .settler = &settler,
            .lifecycle = &lifecycle,
            .verifier = &verifier,
            .signInRedirect = QUrl(QStringLiteral("https://web.example/auth/desktop/")) };
        log::setSink([this](const QString &line) { logLines.append(line); });
    }

    void TearDown() override
    {
        log::setSink({});
        SignOutIntent::clear();
    }

    /// `userId` holds the client's session and is the state's user in `phase`.
    void givenSignedIn(const QString &userId, AuthPhase phase = AuthPhase::authenticated)
    {
        client.events().setSession(makeSession(userId, userId + "-token"));
        host.current = AuthState();
        host.current.phase = phase;
        host.current.userId = userId;
        host.current.email = userId + "@example.com";
    }

    /// Lets posted turns, finished waits and the timers already due run.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            drainEvents();
            time.advance(time::Micros { 0 });
        }
    }

    async::ManualTime time;
    SignInClient client;
    prefs::MemoryPreferences preferences;
    ManualAppLifecycle lifecycle;
    ScriptedSettler settler;
    ScriptedVerifierProbe verifier;
    FakeFlowHost host;
    QStringList logLines;
};

} // namespace tavoni::test
