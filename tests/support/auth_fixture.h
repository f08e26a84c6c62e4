#pragma once

#include "app/data/local_data_wipe_service.h"
#include "app/providers/auth_notifier.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/session/session_account_boundary.h"
#include "app/services/session/session_owner_guard.h"
#include "app/services/session/sign_out_intent.h"
#include "app/shell/force_update_gate.h"
#include "platform/http/client.h"
#include "platform/log/log.h"
#include "platform/state/container.h"
#include "tests/app/providers/auth_flow_fakes.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_preferences.h"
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

/// The sign-in notifier in a container of its own, against a fake backend, a scripted client and hand-moved time.
/// The backend answers "active" for the session and no pending consent until a test says otherwise.
class AuthFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.start();
        api = std::make_unique<ApiService>(
            ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), gate, clientSlot, &ownerGuard }));
        clientSlot.set(&client);
        setAccountBoundary(&boundary);
        answerSessionStatus(R"({"account_status":"active"})");
        answerReconsents(R"({"required_reconsents":[]})");
        log::setSink([this](const QString &line) { logLines.append(line); });
    }

    void TearDown() override
    {
        container.reset();
        log::setSink({});
        setAccountBoundary(nullptr);
        clientSlot.set(nullptr);
        api.reset();
        ownerGuard.detach();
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
            .api = api.get(),
            .preferences = &preferences,
            .localData = &localData,
            .ownerGuard = &ownerGuard,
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
    auth::AuthClientSlot clientSlot;
    SessionOwnerGuard ownerGuard;
    SessionAccountBoundary boundary { clientSlot, ownerGuard };
    std::unique_ptr<ApiService> api;
    SignInClient client;
    prefs::MemoryPreferences preferences;
    LocalDataWipeService localData;
    ManualAppLifecycle lifecycle;
    ScriptedSettler settler;
    ScriptedVerifierProbe verifier;
    QStringList logLines;
    QList<AuthPhase> phases;
    std::unique_ptr<state::Container> container;
};

} // namespace tavoni::test
