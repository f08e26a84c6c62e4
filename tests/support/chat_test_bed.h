#pragma once

#include "app/data/local_database.h"
#include "app/services/chat/chat_store.h"
#include "app/services/chat/database_chat_disk.h"
#include "tests/doubles/manual_timers.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/fakebackend/fake_chat_routes.h"
#include "tests/fakebackend/fake_library_routes.h"
#include "tests/support/event_loop.h"
#include "tests/support/signed_in_backend.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

namespace tavoni::test {

/// What the chat's tests run against: the fake backend with its chat routes on 127.0.0.1, the demo account signed
/// in, a fresh data root with the local database, the chat store over it, the backend layer, and hand-moved time
/// from the moment the bed stands (the sign-in itself runs on real timers).
class ChatTestBed : public SignedInBackend
{
public:
    ChatTestBed()
    {
        LocalDatabase::replaceForTests();
        qputenv("TAVONI_DATA_DIR", dir.filePath(QStringLiteral("documents")).toUtf8());
        await(LocalDatabase::initialize(preferences));

        signIn();
        store = std::make_unique<ChatStore>(std::make_shared<DatabaseChatDisk>());
        time.emplace();
    }

    ~ChatTestBed()
    {
        await(store->flush());
        store.reset();
        time.reset();
        shutDown();
        LocalDatabase::replaceForTests();
        qunsetenv("TAVONI_DATA_DIR");
    }

    ChatTestBed(const ChatTestBed &) = delete;
    ChatTestBed &operator=(const ChatTestBed &) = delete;

    QTemporaryDir dir;
    prefs::MemoryPreferences preferences;
    fakebackend::FakeLibraryRoutes library { backend, service };
    fakebackend::FakeChatRoutes chats { backend, service };
    const std::string user = demoUserId;
    std::unique_ptr<ChatStore> store;
    std::optional<async::ManualTime> time;
};

} // namespace tavoni::test
