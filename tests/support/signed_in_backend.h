#pragma once

#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/shell/force_update_gate.h"
#include "platform/auth/hosted_auth_client.h"
#include "platform/http/client.h"
#include "tests/doubles/memory_auth_storage.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"

#include <QNetworkAccessManager>

#include <memory>
#include <string>

namespace tavoni::test {

/// The fake backend on 127.0.0.1 with the demo account signed in and the app's backend service over it. Made in two
/// steps so that the routes of the one who holds it are in place before the server answers: `signIn` once they
/// are, `shutDown` before they go (the destructor shuts down too, when nobody did).
class SignedInBackend
{
public:
    SignedInBackend() = default;
    ~SignedInBackend() { shutDown(); }

    SignedInBackend(const SignedInBackend &) = delete;
    SignedInBackend &operator=(const SignedInBackend &) = delete;

    void signIn()
    {
        backend.start();
        m_running = true;
        auth::HostedAuthOptions options;
        options.authUrl = QUrl(QString::fromStdString(service.baseUrl()));
        options.sessionStorage = std::make_shared<auth::MemorySessionStorage>();
        options.verifierStorage = std::make_shared<auth::MemoryVerifierStorage>();
        options.autoRefresh = false;
        hosted = std::make_unique<auth::HostedAuthClient>(std::move(options));
        await(hosted->initialize());
        const fakebackend::FakeAuthUser demo = service.demoUser();
        await(hosted->signInWithPassword(QString::fromStdString(demo.email), QString::fromStdString(demo.password)));
        clientSlot.set(hosted.get());
        api = std::make_unique<ApiService>(
            ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), gate, clientSlot }));
    }

    void shutDown()
    {
        if (!m_running)
            return;
        m_running = false;
        api.reset();
        clientSlot.set(nullptr);
        // Idle connections to this server would keep its stop waiting for them.
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
    }

    fakebackend::FakeBackend backend;
    fakebackend::FakeAuthService service { backend };
    const std::string demoUserId = service.demoUser().id;
    std::unique_ptr<auth::HostedAuthClient> hosted;
    ForceUpdateGate gate { nullptr };
    auth::AuthClientSlot clientSlot;
    std::unique_ptr<ApiService> api;

private:
    bool m_running = false;
};

} // namespace tavoni::test
