#pragma once

#include "app/data/local_database.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/chat/chat_store.h"
#include "app/services/chat/database_chat_disk.h"
#include "app/shell/force_update_gate.h"
#include "platform/async/manual_timers.h"
#include "platform/auth/hosted_auth_client.h"
#include "platform/auth/memory_auth_storage.h"
#include "platform/http/client.h"
#include "platform/prefs/memory_preferences.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_chat_routes.h"
#include "tests/fakebackend/fake_library_routes.h"
#include "tests/support/event_loop.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

namespace tavoni::test {

/// What the chat's tests run against: the fake backend with its chat routes on 127.0.0.1, the demo account signed
/// in, a fresh data root with the local database, the chat store over it, the backend layer, and hand-moved time
/// from the moment the bed stands (the sign-in itself runs on real timers).
class ChatTestBed
{
public:
    ChatTestBed()
    {
        LocalDatabase::replaceForTests();
        qputenv("TAVONI_DATA_DIR", dir.filePath(QStringLiteral("documents")).toUtf8());
        await(LocalDatabase::initialize(preferences));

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
        store = std::make_unique<ChatStore>(std::make_shared<DatabaseChatDisk>());
        time.emplace();
    }

    ~ChatTestBed()
    {
        await(store->flush());
        store.reset();
        time.reset();
        api.reset();
        clientSlot.set(nullptr);
        // Idle connections to this server would keep its stop waiting for them.
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
        LocalDatabase::replaceForTests();
        qunsetenv("TAVONI_DATA_DIR");
    }

    ChatTestBed(const ChatTestBed &) = delete;
    ChatTestBed &operator=(const ChatTestBed &) = delete;

    QTemporaryDir dir;
    prefs::MemoryPreferences preferences;
    fakebackend::FakeBackend backend;
    fakebackend::FakeAuthService service { backend };
    fakebackend::FakeLibraryRoutes library { backend, service };
    fakebackend::FakeChatRoutes chats { backend, service };
    const std::string user = service.demoUser().id;
    std::unique_ptr<auth::HostedAuthClient> hosted;
    ForceUpdateGate gate { nullptr };
    auth::AuthClientSlot clientSlot;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<ChatStore> store;
    std::optional<async::ManualTime> time;
};

} // namespace tavoni::test
