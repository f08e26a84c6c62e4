/*
 * Runs the chat operations of the app by passing work between the store, the sender, the recovery,
 * the syncer and the repository. A send marks its conversation busy, prepares the request, lets
 * the sender stream the answer and then routes the result to a sync, to recovery or to dropping
 * the conversation. Recovery and syncer report back through an owner object and callbacks, which
 * lead to the same gone() and syncLater() steps. Because coroutines can resume after an account
 * switch, a close or the destruction of the service, the code compares the account epoch, m_closed
 * and a weak pointer to m_alive at the points where these matter.
 */
#include "app/services/chat/chat_service.h"

#include "app/models/chat/chat_unresolved.h"
#include "app/models/sample_lecture_id.h"
#include "app/services/api/api_service.h"
#include "app/services/chat/chat_error.h"
#include "platform/async/spawn.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString chatServiceTag = QStringLiteral("[Chat] ");

/// Part of the sample lecture's history: a sent question or a finished answer, with text.
bool belongsToSampleHistory(const ChatMessage &row)
{
    // A row without a delivery or generation state counts as sent or done, so it still belongs to
    // the history.
    if (row.content.isEmpty())
        return false;
    if (row.isQuestion())
        return row.delivery.value_or(ChatDelivery::Sent) == ChatDelivery::Sent;
    return row.generation.value_or(ChatGeneration::Done) == ChatGeneration::Done;
}

// The watermark is cleared along with the gone mark: the rows were dropped when the conversation
// went, so an old mark would claim messages that are no longer held.
ChatConvRecord backOnServer(const ChatConvRecord &record)
{
    return record.copyWith({ .onServer = true, .gone = false, .clearSyncedUpTo = true });
}

} // namespace

/// Hands recovery's reports to the service.
class ChatService::RecoveryOwner final : public ChatRecoveryOwner
{
public:
    explicit RecoveryOwner(ChatService &service)
        : m_service(service)
    {
    }

    void recoveryConversationGone(const QString &conversationId) override
    {
        // Recovery calls this synchronously while gone() is a coroutine, so it is spawned; gone()
        // does its own check for a closed service.
        async::spawn(m_service.gone(conversationId), chatServiceTag);
    }
    void recoveryReturnText(const QString &conversationId, const QString &text) override
    {
        if (!m_service.m_closed)
            Q_EMIT m_service.textReturned(conversationId, text);
    }
    void recoveryWantsSync(const QString &lectureKey, const QString &conversationId) override
    {
        if (!m_service.m_closed)
            m_service.syncLater(lectureKey, conversationId);
    }

private:
    ChatService &m_service;
};

// The sender and the recovery are bound to m_repository by pointer, and the recovery refers to the
// owner object, so both must exist before them and outlive them. The syncer is shared and can
// outlive the service, which is why its fetch callback holds its own copy of the repository and
// its other callbacks test a weak pointer before touching this object.
ChatService::ChatService(
    ChatStore &store, ApiService &api, ListParseLedger &ledger, SampleNotesReader readSampleNotes, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_api(api)
    , m_repository(api, ledger)
    , m_readSampleNotes(std::move(readSampleNotes))
    , m_recoveryOwner(std::make_unique<RecoveryOwner>(*this))
    , m_sender(store, std::bind_front(&ChatRepository::openStream, &m_repository),
          std::bind_front(&ChatRepository::openUnifiedStream, &m_repository))
    , m_recovery(store, std::bind_front(&ChatRepository::fetchQuestionState, &m_repository), *m_recoveryOwner)
    , m_syncer(std::make_shared<ChatSyncer>(
          store,
          [repository = m_repository](QString conversationId, std::optional<QString> after, int limit,
              std::optional<QString> dropScope) mutable {
              return repository.fetchConversationPage(
                  std::move(conversationId), std::move(after), limit, std::move(dropScope));
          },
          [this, alive = std::weak_ptr<int>(m_alive)](const QString &, const QString &conversationId) {
              if (!alive.expired())
                  async::spawn(gone(conversationId), chatServiceTag);
          },
          [this, alive = std::weak_ptr<int>(m_alive)](const QString &, const QSet<QString> &clientIds) {
              if (alive.expired())
                  return;
              // The server has already settled these turns, so reading their streams any further
              // would bring nothing the store still wants.
              for (const QString &clientId : clientIds)
                  m_sender.cancelReader(clientId);
          }))
{
}

ChatService::~ChatService()
{
    // Expires first, so that callbacks and continuations holding the weak pointer see that the
    // service is gone.
    m_alive.reset();
    close();
}

// The epoch is the one read when the operation began; a different one now means the account
// changed while it was waiting.
bool ChatService::isLive(int epoch) const
{
    return !m_closed && m_store.accountEpoch() == epoch;
}

QCoro::Task<ChatSendResult> ChatService::send(QString clientId, QString text, QString conversationId, bool newChat,
    QString lectureKey, std::optional<ChatScope> scope)
{
    // Nothing suspends between this check and the insert in run(), so two quick sends to one
    // conversation cannot both pass.
    if (m_closed || isBusy(conversationId))
        co_return ChatSendDropped {};
    ChatSendRequest request;
    request.clientId = std::move(clientId);
    request.text = std::move(text);
    request.conversationId = std::move(conversationId);
    request.lectureKey = std::move(lectureKey);
    request.scope = std::move(scope);
    request.newChat = newChat;
    ChatSendResult result = co_await run(std::move(request), false);
    co_return result;
}

QCoro::Task<ChatSendResult> ChatService::resend(QString clientId, QString conversationId, QString lectureKey)
{
    if (m_closed || isBusy(conversationId))
        co_return ChatSendDropped {};
    // Text and scope stay unset, because the sender takes both from the stored question.
    ChatSendRequest request;
    request.clientId = std::move(clientId);
    request.conversationId = std::move(conversationId);
    request.lectureKey = std::move(lectureKey);
    ChatSendResult result = co_await run(std::move(request), true);
    co_return result;
}

// Shared path of send and resend. The awaits before the sender are separated by isLive() checks,
// so an account switch or a close in between ends the operation without a question being asked.
QCoro::Task<ChatSendResult> ChatService::run(ChatSendRequest request, bool resend)
{
    const QString conversationId = request.conversationId;
    m_busy.insert(conversationId);
    request.epoch = m_store.accountEpoch();
    request.sample = isSampleLectureId(request.lectureKey);
    const std::weak_ptr<int> alive = m_alive;
    // The busy mark covers the time until the turn is in the store. From then on isBusy() finds
    // the unresolved rows themselves, so the mark can go before the answer is finished.
    request.onAdded = [this, alive, conversationId] {
        if (!alive.expired())
            m_busy.remove(conversationId);
    };
    // Stays empty when the sender was not reached, which is told apart from a drop that the sender
    // itself reported.
    std::optional<ChatSendResult> result;
    try {
        // The local record is created before the question is sent; a resend already has its
        // conversation, and the sample lecture does not use this step.
        if (!resend && request.newChat && !request.sample) {
            QCoro::Task<void> creating = m_store.createConversation(request.epoch, conversationId, request.lectureKey);
            co_await creating;
        }
        if (isLive(request.epoch)) {
            // The caller's flag has done its work, and the stored record now decides. If a first
            // question failed before the server knew the conversation, its resend still has to ask
            // for a new chat.
            request.newChat = false;
            if (!request.sample) {
                QCoro::Task<bool> asking = needsNewChat(conversationId);
                request.newChat = co_await asking;
            }
        }
        if (isLive(request.epoch) && request.sample) {
            // A resend leaves out the resent question and everything after it.
            QCoro::Task<Extras> building
                = sampleExtras(conversationId, resend ? std::optional(request.clientId) : std::nullopt);
            // The store is read before the sender adds the turn, so the new question is not
            // repeated in its own history.
            const Extras extras = co_await building;
            request.history = extras.history;
            request.noteContent = extras.notes;
        }
        if (isLive(request.epoch)) {
            // The request is passed as a copy, because its lecture key, client id and epoch are
            // needed again for the routing below.
            QCoro::Task<ChatSendResult> sending = resend ? m_sender.resend(request) : m_sender.send(request);
            result = co_await sending;
        }
    } catch (...) {
        // Without this a failed send would leave the conversation busy and block later ones.
        if (!alive.expired())
            m_busy.remove(conversationId);
        throw;
    }
    // The service was destroyed while the send was waiting, so no member may be touched; the
    // result itself is still valid for the caller.
    if (alive.expired())
        co_return result.value_or(ChatSendDropped {});
    // Also needed when the sender ended before adding the turn, since onAdded did not run then;
    // removing the mark twice does no harm.
    m_busy.remove(conversationId);
    // Only what the sender answered is routed: a send that never reached it has nothing to follow up.
    if (!result)
        co_return ChatSendDropped {};
    QCoro::Task<void> routing
        = after(*result, request.lectureKey, conversationId, request.clientId, request.sample, request.epoch);
    co_await routing;
    co_return *result;
}

QCoro::Task<void> ChatService::after(
    ChatSendResult result, QString lectureKey, QString conversationId, QString clientId, bool sample, int epoch)
{
    // Sample questions have no conversation on the server to sync with or recover from.
    if (m_closed || sample)
        co_return;
    if (std::holds_alternative<ChatSendDropped>(result)) {
        // Dropped under the same account: someone took the turn over or the stream was let go; what became of the
        // question is asked. Under another account nothing of it concerns this one.
        if (m_store.accountEpoch() == epoch) {
            m_recovery.track(lectureKey, conversationId, clientId);
            syncLater(lectureKey, conversationId);
        }
    } else if (std::holds_alternative<ChatSendBusyConversation>(result)
        || std::holds_alternative<ChatSendSuperseded>(result) || std::holds_alternative<ChatSendFinished>(result)) {
        syncLater(lectureKey, conversationId);
    } else if (std::holds_alternative<ChatSendConversationGone>(result)) {
        // Awaited, unlike the syncs, so the caller gets its result after the conversation has been
        // dropped locally.
        QCoro::Task<void> dropping = gone(conversationId);
        co_await dropping;
    } else if (std::holds_alternative<ChatSendNeedsRecovery>(result)) {
        m_recovery.track(lectureKey, conversationId, clientId);
    }
}

QCoro::Task<bool> ChatService::needsNewChat(QString conversationId)
{
    QCoro::Task<std::optional<ChatConvRecord>> reading = m_store.record(std::move(conversationId));
    const std::optional<ChatConvRecord> record = co_await reading;
    // A missing record answers false: a new chat is requested just for a conversation that is
    // known locally and not yet on the server.
    co_return record && !record->onServer;
}

QCoro::Task<ChatService::Extras> ChatService::sampleExtras(QString conversationId, std::optional<QString> before)
{
    QCoro::Task<QList<ChatMessage>> reading = m_store.read(std::move(conversationId));
    const QList<ChatMessage> rows = co_await reading;
    QList<ChatHistoryLine> kept;
    for (const ChatMessage &row : rows) {
        // The cut falls at the first row with the resent client id, so neither the old question
        // nor its failed answer is sent as context.
        if (before && row.clientId == before)
            break;
        if (belongsToSampleHistory(row))
            kept.append({ row.role, row.content });
    }
    // The limit is applied after filtering, so unfinished rows do not use up places. With nine
    // kept rows and a limit of six, the first three are cut and the newest six remain.
    if (kept.size() > sampleHistoryRows)
        kept = kept.mid(kept.size() - sampleHistoryRows);
    // Without a reader for the notes, their text is empty.
    co_return Extras { kept, m_readSampleNotes ? m_readSampleNotes() : QString() };
}

void ChatService::syncLater(const QString &lectureKey, const QString &conversationId)
{
    // Not awaited: the pull holds its syncer, so it may end after the service.
    const auto pull = [](std::shared_ptr<ChatSyncer> syncer, QString key, QString id) -> QCoro::Task<void> {
        QCoro::Task<ChatSyncResult> pulling = syncer->sync(std::move(key), std::move(id));
        co_await pulling;
    };
    // The lambda captures nothing and gets everything as arguments by value: a coroutine keeps its
    // parameters in its frame, while captures would die with the lambda when this function
    // returns.
    async::spawn(pull(m_syncer, lectureKey, conversationId), chatServiceTag);
}

QCoro::Task<ChatSyncResult> ChatService::sync(QString lectureKey, QString conversationId)
{
    if (m_closed || isSampleLectureId(lectureKey))
        co_return ChatSyncResult::skipped;
    // Recovery is asked before the pull, so open questions need not wait for it, and again
    // afterwards, when the pulled rows may have changed their state.
    m_recovery.checkNow(conversationId);
    const std::weak_ptr<int> alive = m_alive;
    // This local pointer keeps the syncer alive across the await even if the service is destroyed
    // meanwhile.
    const std::shared_ptr<ChatSyncer> syncer = m_syncer;
    QCoro::Task<ChatSyncResult> pulling = syncer->sync(std::move(lectureKey), conversationId);
    const ChatSyncResult result = co_await pulling;
    // The weak pointer must be tested first, since m_closed is itself a member of an object that
    // may be gone.
    if (!alive.expired() && !m_closed)
        m_recovery.checkNow(conversationId);
    co_return result;
}

QCoro::Task<ChatSyncResult> ChatService::adoptLegacy(QString lectureKey, QString conversationId)
{
    if (m_closed)
        co_return ChatSyncResult::skipped;
    if (isSampleLectureId(lectureKey)) {
        // The sample has no server history: its legacy rows move over as they are.
        QCoro::Task<void> adopting = m_store.adoptLegacy(
            m_store.accountEpoch(), std::move(lectureKey), std::move(conversationId), std::nullopt);
        co_await adopting;
        co_return ChatSyncResult::synced;
    }
    const std::shared_ptr<ChatSyncer> syncer = m_syncer;
    // As in sync(), the local pointer holds the syncer until the adoption ends; no member is used
    // after the await, so no liveness check is needed.
    QCoro::Task<ChatSyncResult> adopting = syncer->adoptLegacy(std::move(lectureKey), std::move(conversationId));
    const ChatSyncResult result = co_await adopting;
    co_return result;
}

QCoro::Task<void> ChatService::start()
{
    QCoro::Task<void> resuming = m_recovery.resumeFromDisk();
    co_await resuming;
}

void ChatService::onAppResumed()
{
    if (!m_closed)
        m_recovery.checkNow();
}

void ChatService::close()
{
    // The destructor calls this too, so a second call has to do nothing.
    if (m_closed)
        return;
    // Set before recovery is closed, so that reports it makes while closing are already ignored by
    // its owner object.
    m_closed = true;
    m_recovery.close();
}

std::unique_ptr<ChatRowsWatch> ChatService::watch(const QString &conversationId, ChatStore::RowsCallback onRows)
{
    return m_store.watch(conversationId, std::move(onRows));
}

std::unique_ptr<ChatRowsWatch> ChatService::watchLegacy(const QString &lectureKey, ChatStore::RowsCallback onRows)
{
    return m_store.watchLegacy(lectureKey, std::move(onRows));
}

QCoro::Task<bool> ChatService::hasLegacy(QString lectureKey)
{
    QCoro::Task<bool> asking = m_store.hasLegacy(std::move(lectureKey));
    const bool has = co_await asking;
    co_return has;
}

QCoro::Task<std::optional<QString>> ChatService::latestLocalConversationId(QString lectureKey)
{
    QCoro::Task<std::optional<QString>> asking = m_store.latestConversationId(std::move(lectureKey));
    const std::optional<QString> latest = co_await asking;
    co_return latest;
}

QCoro::Task<void> ChatService::discardLegacy(QString lectureKey)
{
    QCoro::Task<void> discarding = m_store.discardLegacy(m_store.accountEpoch(), std::move(lectureKey));
    co_await discarding;
}

bool ChatService::isBusy(const QString &conversationId)
{
    // The mark covers a send whose turn is not in the store yet; after that the rows decide. If
    // the store has no rows at hand to peek at, the conversation counts as free.
    if (m_busy.contains(conversationId))
        return true;
    const std::optional<QList<ChatMessage>> rows = m_store.peek(conversationId);
    return rows && std::any_of(rows->begin(), rows->end(), [](const ChatMessage &row) { return isUnresolved(row); });
}

bool ChatService::canDelete(const QString &conversationId)
{
    // A narrower test than isBusy(): a question being sent or an answer being streamed prevents
    // deletion, while an unconfirmed question does not. With no rows at hand, deletion is allowed.
    const std::optional<QList<ChatMessage>> rows = m_store.peek(conversationId);
    return !rows || std::none_of(rows->begin(), rows->end(), [](const ChatMessage &row) {
        return row.isQuestion() ? row.delivery == ChatDelivery::Sending : row.generation == ChatGeneration::Streaming;
    });
}

QCoro::Task<bool> ChatService::hasUnsent(QString conversationId)
{
    // This awaits a full read rather than peeking, so the answer does not depend on the rows being
    // at hand.
    QCoro::Task<QList<ChatMessage>> reading = m_store.read(std::move(conversationId));
    const QList<ChatMessage> rows = co_await reading;
    co_return std::any_of(rows.begin(), rows.end(),
        [](const ChatMessage &row) { return row.isQuestion() && row.delivery == ChatDelivery::NotSent; });
}

QCoro::Task<LectureChats> ChatService::fetchLectureChats(QString lectureId)
{
    QCoro::Task<LectureChats> fetching = m_repository.fetchLectureChats(std::move(lectureId));
    LectureChats chats = co_await fetching;
    co_return chats;
}

QCoro::Task<void> ChatService::reviveFromList(QString lectureKey, QString conversationId)
{
    if (m_closed)
        co_return;
    // Read before the first await, so the write below carries the epoch of the account for which
    // the record was looked up.
    const int epoch = m_store.accountEpoch();
    QCoro::Task<std::optional<ChatConvRecord>> reading = m_store.record(conversationId);
    const std::optional<ChatConvRecord> record = co_await reading;
    // A conversation without a record is not created here, and one that is not marked gone keeps
    // its watermark.
    if (!record || !record->gone)
        co_return;
    QCoro::Task<void> reviving
        = m_store.updateRecord(epoch, std::move(conversationId), std::move(lectureKey), &backOnServer);
    co_await reviving;
}

QCoro::Task<void> ChatService::confirmExists(QString conversationId)
{
    if (m_closed)
        co_return;
    const int epoch = m_store.accountEpoch();
    // C++ does not allow co_await inside a catch block, so the exception is kept and judged after
    // it.
    std::exception_ptr failure;
    try {
        // One row is enough, as just the success or failure of the request matters and the page is
        // thrown away.
        QCoro::Task<ChatHistoryPage> probing = m_repository.fetchConversationPage(conversationId, std::nullopt, 1);
        co_await probing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || m_store.accountEpoch() != epoch)
        co_return;
    // Other failures, such as a lost connection, say nothing about whether the conversation
    // exists, so the local rows stay.
    if (!std::holds_alternative<ChatErrConversationGone>(interpretChatError(failure)))
        co_return;
    QCoro::Task<void> dropping = gone(std::move(conversationId));
    co_await dropping;
}

QCoro::Task<void> ChatService::trashConversation(QString conversationId)
{
    // The server goes first: if this throws, the local conversation is left as it was.
    QCoro::Task<void> trashing = m_repository.trashConversation(conversationId);
    co_await trashing;
    QCoro::Task<void> dropping = gone(std::move(conversationId));
    co_await dropping;
}

QCoro::Task<ChatConversation> ChatService::updateConversation(
    QString conversationId, std::optional<bool> pinned, std::optional<QString> title)
{
    QCoro::Task<ChatConversation> updating
        = m_repository.updateConversation(std::move(conversationId), pinned, std::move(title));
    ChatConversation updated = co_await updating;
    co_return updated;
}

QCoro::Task<void> ChatService::purgeConversation(QString conversationId)
{
    QCoro::Task<void> purging = m_repository.purgeConversation(conversationId);
    co_await purging;
    // Unlike trashing, purging asks the store to wait for the disk before the operation ends.
    QCoro::Task<void> dropping = gone(std::move(conversationId), true);
    co_await dropping;
}

QCoro::Task<void> ChatService::restoreConversation(QString conversationId)
{
    QCoro::Task<void> restoring = m_api.restoreConversation(conversationId);
    co_await restoring;
    if (m_closed)
        co_return;
    const int epoch = m_store.accountEpoch();
    QCoro::Task<std::optional<ChatConvRecord>> reading = m_store.record(conversationId);
    const std::optional<ChatConvRecord> record = co_await reading;
    // The record supplies the lecture key for the update and the sync; without one there is
    // nothing local to bring back.
    if (!record || m_closed)
        co_return;
    QCoro::Task<void> reviving = m_store.updateRecord(epoch, conversationId, record->lectureKey, &backOnServer);
    co_await reviving;
    // Follows the record update, so the pull starts from a conversation that is no longer marked
    // gone and has no watermark.
    if (!m_closed)
        syncLater(record->lectureKey, conversationId);
}

// Common end for a conversation the server no longer has, reached from sends, callbacks and user
// actions alike. The local data is dropped before the signal, so listeners that look at the store
// on conversationGone find it already dropped.
QCoro::Task<void> ChatService::gone(QString conversationId, bool waitForDisk)
{
    if (m_closed)
        co_return;
    const std::weak_ptr<int> alive = m_alive;
    QCoro::Task<void> dropping = m_store.dropConversation(m_store.accountEpoch(), conversationId, waitForDisk);
    co_await dropping;
    // The drop can outlast the service, so liveness is tested before the signal is sent from this
    // object.
    if (!alive.expired() && !m_closed)
        Q_EMIT conversationGone(conversationId);
}

} // namespace tavoni
