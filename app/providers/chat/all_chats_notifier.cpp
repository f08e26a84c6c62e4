/*
 * Keeps the list of all chats from two sources: server pages and the device's own unified chats.
 * `refresh` replaces the server rows, `loadMore` appends a page, and `publish` stores each new
 * state and signals it. The cycle lets callers share a refresh or page already under way, and its
 * token lets work that resumes after an await notice that it is out of date. When a refresh cannot
 * reach the server and no server list is shown, the device's chats take its place until a later
 * fetch succeeds.
 */
#include "app/providers/chat/all_chats_notifier.h"

#include "app/core/list_parse_ledger.h"
#include "app/services/chat/chat_repository.h"
#include "app/services/chat/chat_store.h"
#include "app/services/chat/local_unified_chats.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/http/request_failure.h"
#include "platform/log/log.h"

#include <QSet>
#include <QTimer>

namespace tavoni {

namespace {

const QString allChatsNotifierTag = QStringLiteral("[Chat] ");
const QString kListFailed = QStringLiteral("채팅 목록을 불러오지 못했어요.");
const QString kReset = QStringLiteral("reset");
const QString kMore = QStringLiteral("more");

void logFailure(const QString &what, const std::exception_ptr &failure)
{
    log::write(allChatsNotifierTag + what + async::describeFailure(failure));
}

/// Reads the device's unified chats once; a failed read is logged and answers false.
QCoro::Task<bool> deviceChatsLoaded(LocalUnifiedChats &local)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<void> loading = local.ensureLoaded();
        co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(QStringLiteral("폰의 통합 대화 읽기 실패: "), failure);
    co_return !failure;
}

/// The lines differ only in what a list row shows: id, title, time and message count.
bool sameLines(const QList<ChatConversation> &a, const QList<ChatConversation> &b)
{
    return std::equal(
        a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const ChatConversation &x, const ChatConversation &y) {
            return x.id == y.id && x.title == y.title && x.updatedAt == y.updatedAt && x.messageCount == y.messageCount;
        });
}

/// `shown` followed by what `page` adds to it; a conversation met again keeps its first place.
QList<ChatConversation> appendNew(QList<ChatConversation> shown, const QList<ChatConversation> &page)
{
    // Ids from the page join the set as they are appended, so a repeat within the page itself is
    // skipped too.
    QSet<QString> ids;
    for (const ChatConversation &item : shown)
        ids.insert(item.id);
    for (const ChatConversation &item : page) {
        if (!ids.contains(item.id)) {
            ids.insert(item.id);
            shown.append(item);
        }
    }
    return shown;
}

} // namespace

// True for no response or a status of 500 and up: a 503 counts, a 404 does not, nor does an
// exception of another type. The pointer must not be null, since rethrowing a null one is
// undefined.
bool isUnreachableFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const http::RequestFailure &request) {
        return !request.hasResponse() || request.status() >= 500;
    } catch (...) {
        return false;
    }
}

AllChatsNotifier::AllChatsNotifier(Parts parts)
    : m_parts(std::move(parts))
{
    // The cycle is opened before the token is taken and before `watchLocal` starts, because both
    // depend on the current cycle.
    m_cycle.open();
    m_open = true;
    const CycleToken token = m_cycle.token();
    connect(
        &m_parts.local.store(), &ChatStore::unifiedChanged, this, async::guarded(allChatsNotifierTag, [this, token] {
            if (!m_cycle.isStale(token))
                applyLocal();
        }));
    async::spawn(watchLocal(), allChatsNotifierTag);
    // The first refresh waits for the event loop, so it starts after the constructor has returned.
    // With `this` as context, the timer is dropped if the notifier is destroyed first.
    QTimer::singleShot(
        0, this, async::guarded(allChatsNotifierTag, [this] { async::spawn(refresh(), allChatsNotifierTag); }));
}

AllChatsNotifier::~AllChatsNotifier()
{
    m_open = false;
    m_cycle.close();
}

async::Future<void> AllChatsNotifier::refresh()
{
    if (!m_open)
        return async::Future<void>::ready();
    if (std::optional<async::Future<void>> running = m_cycle.inFlight<void>(kReset)) {
        // The caller gets the running refresh's future. That future ends only after the extra pass
        // this flag asks for, so it covers the new request as well.
        m_refreshAgain = true;
        return *running;
    }
    // A further page under way ends first, whatever its outcome, so the refresh sees the list it left.
    std::optional<async::Future<void>> more = m_cycle.inFlight<void>(kMore);
    return m_cycle.track(kReset, ProviderCycle::after(std::move(more), [self = QPointer<AllChatsNotifier>(this)] {
        return refreshPasses(self);
    }));
}

QCoro::Task<void> AllChatsNotifier::refreshPasses(QPointer<AllChatsNotifier> self)
{
    // Refreshes asked for during a pass, however many, make one more pass.
    while (self && self->m_open) {
        // Cleared before the fetch, not after it, or a request made during the pass would be lost.
        // Three requests in one pass still make just one more.
        self->m_refreshAgain = false;
        QCoro::Task<void> pass = self->fetch(true);
        co_await std::move(pass);
        if (!self || !self->m_refreshAgain)
            break;
    }
}

async::Future<void> AllChatsNotifier::loadMore()
{
    if (!m_open || !m_state.hasMore || m_state.loading)
        return async::Future<void>::ready();
    if (std::optional<async::Future<void>> more = m_cycle.inFlight<void>(kMore))
        return *more;
    // A page asked for during a refresh is not fetched: its cursor belongs to the list about to be
    // replaced. The caller waits for the refresh instead.
    if (std::optional<async::Future<void>> reset = m_cycle.inFlight<void>(kReset))
        return *reset;
    return m_cycle.track(kMore, async::toFuture(fetch(false)));
}

async::Future<void> AllChatsNotifier::retry()
{
    // Repeats the kind of fetch that failed last, so a failed further page does not reload the
    // whole list.
    return m_retryIsRefresh ? refresh() : loadMore();
}

// Does one request for both a refresh and a further page. It publishes a loading state first, then
// either the merged list or the old rows with an error.
QCoro::Task<void> AllChatsNotifier::fetch(bool isRefresh)
{
    if (!m_open)
        co_return;
    // The notifier can be destroyed while the request is awaited, so this pointer and the token
    // are taken beforehand and tested after each await.
    const QPointer<AllChatsNotifier> self(this);
    const CycleToken token = m_cycle.token();
    if (isRefresh)
        m_parts.ledger.clearSite(ListParseSite::allChats);
    // A refresh starts from the newest chats with no cursor; a further page continues from where
    // the last batch ended.
    const std::optional<QString> before = isRefresh ? std::nullopt : m_state.nextBefore;
    // A list the user paged through keeps its length.
    const int atLeast = isRefresh && !m_state.offline ? int(m_state.serverItems.size()) : 0;
    AllChatsState loading = m_state;
    loading.loading = true;
    loading.error.reset();
    publish(std::move(loading));

    // Carries the exception out of the handler, because C++ does not allow `co_await` inside a
    // catch block and the offline step below needs one.
    std::exception_ptr failure;
    // Read before the request, so `markSeen` gets the epoch the request was made in even if the
    // account changes while it runs.
    const int epoch = m_parts.local.store().accountEpoch();
    try {
        QCoro::Task<ChatConversationBatch> fetching = m_parts.repository.fetchAllConversations(atLeast, before);
        const ChatConversationBatch batch = co_await std::move(fetching);
        // The pointer is tested first: `m_cycle` is a member and must not be read once the
        // notifier is gone.
        if (!self || m_cycle.isStale(token))
            co_return;
        // Built from a fresh state rather than a copy, so an earlier error or offline mark is not
        // carried over.
        AllChatsState next;
        next.serverItems = isRefresh ? batch.items : appendNew(m_state.serverItems, batch.items);
        QStringList ids;
        for (const ChatConversation &item : std::as_const(next.serverItems))
            ids.append(item.id);
        // Comes before `localLines`, so the local rows are read with these marks already made.
        m_parts.local.markSeen(epoch, ids);
        next.localItems = localLines(false);
        next.hasMore = batch.hasMore;
        next.nextBefore = batch.nextBefore;
        next.loading = false;
        next.loaded = true;
        publish(std::move(next));
        // Spawned, not awaited: the refresh is done once the list is published, and the
        // confirmation goes on by itself.
        if (isRefresh)
            async::spawn(confirmUnseen(token), allChatsNotifierTag);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_cycle.isStale(token))
        co_return;
    logFailure(QStringLiteral("전체 채팅 목록 조회 실패: "), failure);
    m_retryIsRefresh = isRefresh;
    // A copy of the current state, so the rows already shown stay beside the error.
    AllChatsState failed = m_state;
    failed.loading = false;
    failed.error = kListFailed;
    publish(failed);
    // Only a first list, or the device's own, gives way to the device's chats; a server list shown stays.
    if (isRefresh && isUnreachableFailure(failure) && (!m_state.loaded || m_state.offline)) {
        // Awaited, so the refresh stays in flight until the device's chats have been tried.
        QCoro::Task<void> door = openOfflineDoor();
        co_await std::move(door);
    }
}

QCoro::Task<void> AllChatsNotifier::openOfflineDoor()
{
    const QPointer<AllChatsNotifier> self(this);
    const CycleToken token = m_cycle.token();
    QCoro::Task<bool> reading = deviceChatsLoaded(m_parts.local);
    const bool loaded = co_await std::move(reading);
    // The state is tested again because a server list may have arrived during the read, and the
    // device's chats must not replace it.
    if (!loaded || !self || m_cycle.isStale(token) || (m_state.loaded && !m_state.offline))
        co_return;
    // Takes every device chat, not just the phone-only ones, as there are no server rows to show
    // the others. With none at all, the error state already published stays.
    const QList<ChatConversation> lines = localLines(true);
    if (lines.isEmpty())
        co_return;
    AllChatsState offline;
    offline.localItems = lines;
    offline.loading = false;
    offline.loaded = true;
    offline.offline = true;
    publish(std::move(offline));
}

// Takes the refresh's token instead of reading a new one, so it stops if that cycle ends. Its
// failures are only logged, and the list keeps its rows.
QCoro::Task<void> AllChatsNotifier::confirmUnseen(CycleToken token)
{
    const QPointer<AllChatsNotifier> self(this);
    try {
        QCoro::Task<void> loading = m_parts.local.ensureLoaded();
        co_await std::move(loading);
        if (!self || m_cycle.isStale(token))
            co_return;
        const QStringList ids = m_parts.local.awaitingConfirm();
        if (ids.isEmpty() || !m_parts.confirmExist)
            co_return;
        QCoro::Task<void> asking = m_parts.confirmExist(ids);
        co_await std::move(asking);
    } catch (...) {
        logFailure(QStringLiteral("폰 줄의 서버 존재 확인 실패: "), std::current_exception());
    }
}

// Covers the first read of the device's chats; changes after that arrive through the
// `unifiedChanged` connection.
QCoro::Task<void> AllChatsNotifier::watchLocal()
{
    const QPointer<AllChatsNotifier> self(this);
    const CycleToken token = m_cycle.token();
    QCoro::Task<bool> reading = deviceChatsLoaded(m_parts.local);
    const bool loaded = co_await std::move(reading);
    if (loaded && self && !m_cycle.isStale(token))
        applyLocal();
}

void AllChatsNotifier::applyLocal()
{
    if (!m_open)
        return;
    // The offline flag picks the rows: all device chats while they stand in for the server list,
    // otherwise only those marked phone-only, which are shown beside the server rows.
    QList<ChatConversation> lines = localLines(m_state.offline);
    if (sameLines(lines, m_state.localItems))
        return;
    AllChatsState next = m_state;
    next.localItems = std::move(lines);
    publish(std::move(next));
}

QList<ChatConversation> AllChatsNotifier::localLines(bool all) const
{
    QList<ChatConversation> lines;
    for (const LocalUnifiedLine &line : m_parts.local.read()) {
        if (all || line.phoneOnly)
            lines.append(line.conversation);
    }
    return lines;
}

void AllChatsNotifier::publish(AllChatsState next)
{
    if (next == m_state)
        return;
    // Worked out before the move below, while the old state can still be compared. `changed` is
    // for the loaded flag, `hasMore` and the row count, so a renamed chat emits `stateChanged`
    // alone.
    const bool summaryChanged = next.loaded != m_state.loaded || next.hasMore != m_state.hasMore
        || next.items().size() != m_state.items().size();
    m_state = std::move(next);
    Q_EMIT stateChanged();
    if (summaryChanged)
        Q_EMIT changed();
}

} // namespace tavoni
