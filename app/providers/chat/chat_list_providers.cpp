/*
 * Builds the chat lists and the services they draw on. Each server list is a ConversationsLoad
 * that starts fetching when its provider is built and is tied to the sign-in. For unified chats,
 * one load feeds two notifiers: the first decides whether the device's chats must stand in for the
 * server's, the second uses that decision to compose the lines. Both recompute when the load or
 * the device's store changes, and once more after the device's chats have been read.
 */
#include "app/providers/chat/chat_list_providers.h"

#include "app/core/list_parse_ledger.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_providers.h"
#include "app/providers/chat/unified_chat_ops.h"
#include "app/providers/rebuild_on_sign_in.h"
#include "app/services/api/api_service.h"
#include "app/services/chat/chat_repository.h"
#include "app/services/chat/chat_store.h"
#include "app/services/chat/local_unified_chats.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

#include <QPointer>
#include <QSet>

namespace tavoni {

namespace {

const QString chatListProvidersTag = QStringLiteral("[Chat] ");

// The pointers are taken by value, so the coroutine keeps them after the calling lambda has
// returned. `local` is used again after the await and has to outlive the fetch.
QCoro::Task<std::optional<QList<ChatConversation>>> fetchUnified(ChatRepository *repository, LocalUnifiedChats *local)
{
    // A list that arrives after a sign-out or an account switch says nothing of the chats the device holds now.
    const int epoch = local->store().accountEpoch();
    QCoro::Task<QList<ChatConversation>> fetching = repository->fetchUnifiedConversations();
    QList<ChatConversation> list = co_await std::move(fetching);
    QStringList ids;
    for (const ChatConversation &item : std::as_const(list))
        ids.append(item.id);
    local->markSeen(epoch, ids);
    co_return list;
}

// `fetch` is called once per build and has to return the task. The sign-in hook is set before the
// load starts.
template<class Fetch> ConversationsLoad *conversationsLoad(state::Ref &ref, Fetch fetch)
{
    auto *load = new ConversationsLoad;
    rebuildOnSignInChange(ref, load, *ref.watch(authProvider));
    load->start(fetch());
    return load;
}

// A task that does nothing, for callers that must return one without being coroutines themselves.
QCoro::Task<void> noWork()
{
    co_return;
}

/// Runs `update` once the device's unified chats are read, unless `owner` is gone by then.
QCoro::Task<void> afterLocalLoaded(QPointer<QObject> owner, LocalUnifiedChats *local, std::function<void()> update)
{
    try {
        QCoro::Task<void> loading = local->ensureLoaded();
        co_await std::move(loading);
    } catch (...) {
        // A failed read is only logged and `update` is skipped, so the owner keeps what it worked
        // out from the chats available before.
        log::write(chatListProvidersTag + QStringLiteral("폰의 통합 대화 읽기 실패: ")
            + async::describeFailure(std::current_exception()));
        co_return;
    }
    // The owner can be destroyed during the await. The QPointer is then null, and `update`, which
    // captures the owner's bare `this`, must not run.
    if (owner)
        update();
}

// Wraps the result in an optional that holds a value even for an empty list. A failure of the task
// passes through the await to whoever awaits this one.
template<class T> QCoro::Task<std::optional<T>> optionally(QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    co_return value;
}

} // namespace

AllChatsCount::AllChatsCount(AllChatsNotifier &all)
    : m_all(&all)
{
    // Passes the list's signal on as this object's own, so listeners here need not know the list.
    connect(&all, &AllChatsSummary::changed, this, &AllChatsSummary::changed);
}

UnifiedChatsOfflineNotifier::UnifiedChatsOfflineNotifier(ConversationsLoad &server, LocalUnifiedChats &local)
    : m_server(server)
    , m_local(local)
{
    connect(&server, &LoadState::changed, this, async::guarded(chatListProvidersTag, [this] { update(); }));
    connect(
        &local.store(), &ChatStore::unifiedChanged, this, async::guarded(chatListProvidersTag, [this] { update(); }));
    // The first update works with what is in memory now; the spawned one repeats it once the
    // device's chats are read. The signals are connected before either, so a change in between is
    // not missed.
    update();
    async::spawn(afterLocalLoaded(this, &local, [this] { update(); }), chatListProvidersTag);
}

void UnifiedChatsOfflineNotifier::update()
{
    // All three conditions are needed. With two device chats, a 503 from the server gives offline
    // and a 404 does not; a 503 with no device chats does not either, so the failure itself is
    // shown instead of an empty list.
    const bool offline = m_server.failed() && isUnreachableFailure(m_server.failure()) && !m_local.read().isEmpty();
    // Emitting only on a real change spares the line notifier a recomputation each time the store
    // changes.
    if (offline == m_offline)
        return;
    m_offline = offline;
    Q_EMIT changed();
}

UnifiedChatLinesNotifier::UnifiedChatLinesNotifier(
    ConversationsLoad &server, UnifiedChatsOfflineNotifier &offline, LocalUnifiedChats &local)
    : m_server(server)
    , m_offline(offline)
    , m_local(local)
{
    // One change of the load can run this twice, directly and through the offline notifier. Each
    // run builds the lines anew from the current state, so the last run settles the result
    // whichever signal comes first.
    const auto follow = async::guarded(chatListProvidersTag, [this] { update(); });
    connect(&server, &LoadState::changed, this, follow);
    connect(&offline, &UnifiedChatsOfflineNotifier::changed, this, follow);
    connect(&local.store(), &ChatStore::unifiedChanged, this, follow);
    update();
    async::spawn(afterLocalLoaded(this, &local, [this] { update(); }), chatListProvidersTag);
}

void UnifiedChatLinesNotifier::update()
{
    const QList<LocalUnifiedLine> device = m_local.read();
    QList<ChatConversation> lines;
    // This case has to come first: offline implies that the load failed, and the next branch would
    // clear the lines and report the failure. Every device chat is listed here, phoneOnly or not.
    if (m_offline.offline()) {
        for (const LocalUnifiedLine &line : device)
            lines.append(line.conversation);
        m_lines = lines;
        settle(nullptr);
        return;
    }
    // The device's chats are not shown while the load is running or after a failure that does not
    // count as offline. Earlier lines are cleared so that they do not stay beside the new state.
    if (m_server.loading() || m_server.failed()) {
        m_lines.clear();
        if (m_server.failed())
            settle(m_server.failure());
        else
            Q_EMIT changed();
        return;
    }
    const QList<ChatConversation> server = m_server.conversations();
    QSet<QString> onServer;
    for (const ChatConversation &item : server)
        onServer.insert(item.id);
    // Both tests count. With A and B marked phoneOnly, C not marked, and a server list of B and D,
    // the lines are A, B, D: B comes from the server's list, and C is left out although the device
    // holds it.
    for (const LocalUnifiedLine &line : device) {
        if (line.phoneOnly && !onServer.contains(line.conversation.id))
            lines.append(line.conversation);
    }
    lines.append(server);
    m_lines = lines;
    settle(nullptr);
}

const state::ServiceProvider<ChatRepository> chatRepositoryProvider { QStringLiteral("chatRepository"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<ChatRepository>(
            std::make_unique<ChatRepository>(*ref.watch(apiServiceProvider), *ref.watch(listParseLedgerProvider)));
    } };

const state::ServiceProvider<LocalUnifiedChats> localUnifiedChatsProvider { QStringLiteral("localUnifiedChats"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<LocalUnifiedChats>(
            std::make_unique<LocalUnifiedChats>(*ref.watch(chatStoreProvider)->get()));
    } };

const state::Provider<AllChatsNotifier> allChatsProvider { QStringLiteral("allChats"), state::Lifetime::KeepAlive,
    [](state::Ref &ref) {
        const QPointer<state::Container> run = ref.container();
        auto *notifier = new AllChatsNotifier({ .repository = *ref.watch(chatRepositoryProvider)->get(),
            .local = *ref.watch(localUnifiedChatsProvider)->get(),
            .ledger = *ref.watch(listParseLedgerProvider),
            .confirmExist = [run](QStringList ids) -> QCoro::Task<void> {
                // The callback may be called after the container is gone; the QPointer is then
                // null and the check ends without doing anything. The chat state is looked up at
                // the time of the call, not when the list is built.
                if (!run)
                    return noWork();
                return run->read(chatProvider)->unified().confirmExist(std::move(ids));
            } });
        rebuildOnSignInChange(ref, notifier, *ref.watch(authProvider));
        return notifier;
    } };

const state::Family<ConversationsLoad, QString> lectureChatsProvider { QStringLiteral("lectureChats"),
    state::Lifetime::KeepAlive, [](state::Ref &ref, const QString &lectureId) {
        ChatRepository *repository = ref.watch(chatRepositoryProvider)->get();
        // The family key is the lecture id, so each lecture has its own load with its own loading
        // and failure state.
        return conversationsLoad(
            ref, [repository, lectureId] { return optionally(repository->fetchLectureConversations(lectureId)); });
    } };

const state::Provider<ConversationsLoad> trashedChatsProvider { QStringLiteral("trashedChats"),
    state::Lifetime::AutoDispose, [](state::Ref &ref) {
        ChatRepository *repository = ref.watch(chatRepositoryProvider)->get();
        return conversationsLoad(ref, [repository] { return optionally(repository->fetchTrashedConversations()); });
    } };

const state::Provider<ConversationsLoad> unifiedChatsProvider { QStringLiteral("unifiedChats"),
    state::Lifetime::AutoDispose, [](state::Ref &ref) {
        ChatRepository *repository = ref.watch(chatRepositoryProvider)->get();
        LocalUnifiedChats *local = ref.watch(localUnifiedChatsProvider)->get();
        return conversationsLoad(ref, [repository, local] { return fetchUnified(repository, local); });
    } };

const state::Provider<UnifiedChatsOfflineNotifier> unifiedChatsOfflineProvider { QStringLiteral("unifiedChatsOffline"),
    state::Lifetime::AutoDispose, [](state::Ref &ref) {
        return new UnifiedChatsOfflineNotifier(
            *ref.watch(unifiedChatsProvider), *ref.watch(localUnifiedChatsProvider)->get());
    } };

const state::Provider<UnifiedChatLinesNotifier> unifiedChatLinesProvider { QStringLiteral("unifiedChatLines"),
    state::Lifetime::AutoDispose, [](state::Ref &ref) {
        // The load given here is the one the offline notifier judges, so the lines and the offline
        // decision refer to the same fetch.
        return new UnifiedChatLinesNotifier(*ref.watch(unifiedChatsProvider), *ref.watch(unifiedChatsOfflineProvider),
            *ref.watch(localUnifiedChatsProvider)->get());
    } };

} // namespace tavoni
