#pragma once

#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/shell/force_update_gate.h"
#include "platform/auth/hosted_auth_client.h"
#include "platform/auth/memory_auth_storage.h"
#include "platform/http/client.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_library_routes.h"
#include "tests/support/event_loop.h"

#include <QNetworkAccessManager>

#include <memory>
#include <string>

namespace tavoni::test {

/// The demo account signed in against a fake backend on 127.0.0.1 that serves the library, and the app's backend
/// service over it: what every test of the lecture library talks to.
class SignedInLibrary
{
public:
    SignedInLibrary()
    {
        backend.start();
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

    ~SignedInLibrary()
    {
        api.reset();
        clientSlot.set(nullptr);
        // Idle connections to this server would keep its stop waiting for them.
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
    }

    SignedInLibrary(const SignedInLibrary &) = delete;
    SignedInLibrary &operator=(const SignedInLibrary &) = delete;

    fakebackend::FakeBackend backend;
    fakebackend::FakeAuthService service { backend };
    fakebackend::FakeLibraryRoutes library { backend, service };
    const std::string user = service.demoUser().id;
    std::unique_ptr<auth::HostedAuthClient> hosted;
    ForceUpdateGate gate { nullptr };
    auth::AuthClientSlot clientSlot;
    std::unique_ptr<ApiService> api;
};

} // namespace tavoni::test
