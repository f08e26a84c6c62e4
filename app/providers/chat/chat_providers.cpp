/*
 * Wires the chat state together from the container's services. One provider yields a factory that
 * builds chat services over the shared store, API and parse ledger; the other copies that factory
 * and hands it to a new notifier with its collaborators. The notifier can then make a fresh
 * service for each build without going back to the container.
 */
#include "app/providers/chat/chat_providers.h"

#include "app/core/list_parse_ledger.h"
#include "app/providers/chat/chat_folders.h"
#include "app/providers/chat/chat_list_refresh.h"
#include "app/providers/chat/chat_presence.h"
#include "app/providers/intro_tour_counters.h"
#include "app/services/api/api_service.h"
#include "app/services/chat/chat_store.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/services/telemetry/telemetry_services.h"
#include "platform/state/container.h"

namespace tavoni {

const state::ServiceProvider<ChatServiceFactory> chatServiceFactoryProvider { QStringLiteral("chatServiceFactory"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        ChatStore *store = ref.watch(chatStoreProvider)->get();
        ApiService *api = ref.watch(apiServiceProvider);
        ListParseLedger *ledger = ref.watch(listParseLedgerProvider);
        // The lambda keeps raw pointers and is called long after this function returned, so the
        // store, API and ledger must outlive the factory and the services made by it.
        auto factory = std::make_unique<ChatServiceFactory>([store, api, ledger] {
            return std::make_unique<ChatService>(*store, *api, *ledger, &SampleLectureService::readSampleDetailedNotes);
        });
        return new state::Service<ChatServiceFactory>(std::move(factory));
    } };

const state::Provider<ChatNotifier> chatProvider { QStringLiteral("chat"), state::Lifetime::KeepAlive,
    [](state::Ref &ref) {
        state::Container *container = ref.container();
        // Read, not watched: only the account flows' rebuild makes a new service.
        ChatServiceFactory makeService = *container->read(chatServiceFactoryProvider)->get();
        ChatListRefresh *lists = ref.watch(chatListRefreshProvider)->get();
        ChatPresence *presence = ref.watch(chatPresenceProvider)->get();
        // Telemetry, tour counters and folders are read like the factory, while the list refresh
        // and the presence are watched.
        TelemetryServices *telemetry = container->read(telemetryServicesProvider)->get();
        IntroTourCounters *tour = container->read(introTourCountersProvider)->get();
        ChatFolders *folders = container->read(chatFoldersProvider)->get();
        return new ChatNotifier(std::move(makeService), { *lists, *presence, *telemetry, *tour, *folders });
    } };

} // namespace tavoni
