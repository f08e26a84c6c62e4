#pragma once

#include "app/navigation/app_lifecycle.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/device_settler.h"
#include "app/providers/sign_in_verifier_probe.h"
#include "app/services/api/api_client.h"
#include "app/services/session/session_owner_guard.h"
#include "app/services/session/sign_out_intent.h"
#include "app/shell/force_update_gate.h"
#include "platform/async/manual_timers.h"
#include "platform/http/client.h"
#include "platform/log/log.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_client.h"

#include <gtest/gtest.h>

#include <QList>
#include <QNetworkAccessManager>
#include <QPair>

#include <functional>
#include <memory>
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
        if (passwordHold)
            co_await passwordHold->future();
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
        if (hold)
            co_await hold->future();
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

class ScriptedVerifierProbe final : public SignInVerifierProbe
{
public:
    QCoro::Task<bool> hasStoredVerifier() override { co_return stored; }
    bool stored = false;
};

/// The sign-in notifier in a container of its own, against a fake backend, a scripted client and hand-moved time.
/// The backend answers "active" for the session and no pending consent until a test says otherwise.
class AuthFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.start();
        ApiClient::shared() = ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), &gate });
        auth::setAuthClient(&client);
        answerSessionStatus(R"({"account_status":"active"})");
        answerReconsents(R"({"required_reconsents":[]})");
        log::setSink([this](const QString &line) { logLines.append(line); });
    }

    void TearDown() override
    {
        container.reset();
        log::setSink({});
        auth::setAuthClient(nullptr);
        SessionOwnerGuard::detach();
        SignOutIntent::clear();
        // Idle connections to this test's server would keep its stop waiting for them.
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
    }

    void answerSessionStatus(const std::string &body, int status = 200)
    {
        backend.on("GET", "/api/v1/user/session", fakebackend::Reply::json(status, body));
    }
    void answerReconsents(const std::string &body, int status = 200)
    {
        backend.on("GET", "/api/v1/legal/required-reconsents", fakebackend::Reply::json(status, body));
    }
    /// A reply whose shape is wrong: the question fails at once, without the client's retries.
    void failReconsents() { answerReconsents(R"({"unexpected":true})"); }
    int reconsentQuestions() const
    {
        return int(backend.requestsTo("GET", "/api/v1/legal/required-reconsents").size());
    }

    AuthServices services()
    {
        return { .client = &client,
            .preferences = &preferences,
            .settler = &settler,
            .lifecycle = &lifecycle,
            .verifier = &verifier,
            .signInRedirect = QUrl(QStringLiteral("https://web.example/auth/desktop/")) };
    }

    AuthNotifier &build()
    {
        container = std::make_unique<state::Container>(state::Overrides().with(
            authProvider, [this](state::Ref &ref) { return new AuthNotifier(ref, services()); }));
        return *container->read(authProvider);
    }

    /// Turns the event loop (and the timers already due) until `done` holds.
    bool waitFor(const std::function<bool()> &done)
    {
        return spinUntil([&] {
            time.advance(time::Micros { 0 });
            return done();
        });
    }
    /// Ends one row of a table: the notifier goes, and the client and the sign-out record start over.
    void nextRow()
    {
        container.reset();
        settle();
        client.reset();
        SignOutIntent::clear();
        phases.clear();
    }

    /// Lets pending network answers and turns arrive without waiting for anything in particular.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            drainEvents();
            time.advance(time::Micros { 0 });
        }
    }

    /// Runs the event loop until `work` completed.
    static void finish(async::Future<void> work)
    {
        await([](async::Future<void> done) -> QCoro::Task<void> { co_await done; }(std::move(work)));
    }

    /// From now on, every phase the notifier publishes is appended to `phases`.
    void recordPhases(AuthNotifier &notifier)
    {
        QObject::connect(&notifier, &AuthNotifier::stateChanged, &notifier,
            [this, &notifier] { phases.append(notifier.state().phase); });
    }

    AuthPhase phase() const { return container->read(authProvider)->state().phase; }
    const AuthState &state() const { return container->read(authProvider)->state(); }

    async::ManualTime time;
    fakebackend::FakeBackend backend;
    ForceUpdateGate gate { nullptr };
    SignInClient client;
    prefs::MemoryPreferences preferences;
    ManualAppLifecycle lifecycle;
    ScriptedSettler settler;
    ScriptedVerifierProbe verifier;
    QStringList logLines;
    QList<AuthPhase> phases;
    std::unique_ptr<state::Container> container;
};

} // namespace tavoni::test
