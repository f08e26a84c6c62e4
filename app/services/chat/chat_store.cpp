#include "app/services/chat/chat_store.h"

#include "app/core/exception_type_name.h"
#include "app/models/chat/chat_keys.h"
#include "app/models/chat/chat_turn_column.h"
#include "app/models/chat/chat_unresolved.h"
#include "app/models/chat/server_message_number.h"
#include "app/services/installed_service.h"
#include "app/services/session/purged_lectures.h"
#include "app/services/session/refresh_guard.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"

#include <QPointer>

#include <stdexcept>
#include <utility>

namespace tavoni {

namespace {

// Row content never goes into the log: the chain adds only the failure's kind and message.
const QString kWriteFailure = QStringLiteral("채팅 저장소 디스크 쓰기 실패(메모리는 그대로): ");
const QString chatStoreTag = QStringLiteral("[Chat] ");

ChatMessage emptyAnswerFor(const ChatMessage &question, std::optional<ChatGeneration> generation)
{
    ChatMessage answer;
    answer.role = QStringLiteral("assistant");
    answer.createdAt = question.createdAt;
    answer.clientId = question.clientId;
    answer.generation = generation;
    return answer;
}

bool hasRow(const StoredRows &rows, const StoredRowPtr &row)
{
    return rows.contains(row);
}

// The disk tasks take everything as parameters, so nothing they use lives in a closure that may go first.

QCoro::Task<void> withFailureKind(std::function<QCoro::Task<void>()> task)
{
    std::exception_ptr failure;
    try {
        co_await task();
    } catch (...) {
        failure = std::current_exception();
    }
    // The chain logs the message; the kind goes in front so a log line tells a full disk from a bug.
    if (failure)
        throw std::runtime_error(
            (exceptionTypeName(failure) + QStringLiteral(": ") + async::describeFailure(failure)).toStdString());
}

QCoro::Task<void> deleteRowTask(std::shared_ptr<ChatDisk> disk, StoredRowPtr row, ChatWriteGate gate)
{
    if (!gate() || !row->databaseId)
        co_return;
    QList<qint64> ids;
    ids.append(*row->databaseId);
    co_await disk->deleteRows(ids);
}

QCoro::Task<void> replaceRowsTask(
    std::shared_ptr<ChatDisk> disk, QList<qint64> dropped, StoredRows adopted, ChatWriteGate gate)
{
    co_await disk->deleteRows(dropped);
    co_await disk->putRows(adopted, gate);
}

} // namespace

const state::ServiceProvider<ChatStore> chatStoreProvider { QStringLiteral("chatStore"), state::Lifetime::KeepAlive,
    requireInstalled<ChatStore>("the chat store") };

ChatStore::ChatStore(std::shared_ptr<ChatDisk> disk, QObject *parent)
    : QObject(parent)
    , m_disk(std::move(disk))
{
}

ChatStore::~ChatStore()
{
    cancelFlushTimer();
}

int ChatStore::accountEpoch() const
{
    return accountIsStale() ? *m_epoch + 1 : *m_epoch;
}

// --- account, holders, publishing -------------------------------------------------------------------------------

bool ChatStore::accountIsStale() const
{
    return m_stamp && !RefreshGuard::isCurrentAccount(*m_stamp);
}

void ChatStore::guardAccount()
{
    if (accountIsStale())
        reset();
    if (!m_stamp)
        m_stamp = RefreshGuard::captureAccount();
}

bool ChatStore::writable(const ChatConvHolder &conv, int epoch) const
{
    return !m_sealed && epoch == *m_epoch && !PurgedLectures::contains(conv.lectureKey) && !conv.isGone();
}

QCoro::Task<ChatStore::Conv> ChatStore::conv(QString conversationId, std::optional<QString> lectureKey)
{
    guardAccount();
    if (m_sealed) {
        auto unkept = std::make_shared<ChatConvHolder>();
        unkept->conversationId = conversationId;
        unkept->lectureKey = lectureKey.value_or(QString());
        co_return unkept;
    }
    if (const Conv held = m_convs.value(conversationId)) {
        if (lectureKey && held->lectureKey.isEmpty())
            held->lectureKey = *lectureKey;
        co_return held;
    }
    std::optional<async::Future<Conv>> pending;
    if (const auto running = m_loads.constFind(conversationId); running != m_loads.cend()) {
        pending = running->future;
    } else {
        // Registered before the load starts, as a load that finds nothing to wait for ends inside this call.
        const quint64 token = ++m_nextLoad;
        m_loads.insert(conversationId, Load { token, std::nullopt });
        pending = async::toFuture(load(conversationId, lectureKey, *m_epoch, token));
        if (const auto registered = m_loads.find(conversationId);
            registered != m_loads.end() && registered->token == token)
            registered->future = pending;
    }
    co_return co_await *pending;
}

QCoro::Task<ChatStore::Conv> ChatStore::load(
    QString conversationId, std::optional<QString> lectureKey, int epoch, quint64 token)
{
    const auto unregister = [this, conversationId, token] {
        if (m_loads.value(conversationId).token == token)
            m_loads.remove(conversationId);
    };
    const quint64 clearsAtStart = m_clears;
    StoredRows rows;
    std::optional<ChatConvRecord> record;
    try {
        rows = co_await m_disk->loadConversation(conversationId);
        record = co_await m_disk->loadRecord(conversationId);
    } catch (...) {
        unregister();
        throw;
    }
    unregister();
    auto holder = std::make_shared<ChatConvHolder>();
    holder->conversationId = conversationId;
    if (lectureKey)
        holder->lectureKey = *lectureKey;
    else if (record)
        holder->lectureKey = record->lectureKey;
    else if (!rows.isEmpty())
        holder->lectureKey = rows.first()->lectureKey;
    if (!clearedSince(holder->lectureKey, clearsAtStart)) {
        holder->rows = std::move(rows);
        holder->record = std::move(record);
        holder->sort();
    }
    if (epoch == *m_epoch && !m_sealed && !m_convs.contains(conversationId)) {
        m_convs.insert(conversationId, holder);
        m_convOrder.append(conversationId);
    }
    co_return holder;
}

QCoro::Task<ChatStore::Legacy> ChatStore::legacyOf(QString lectureKey)
{
    guardAccount();
    if (const Legacy held = m_legacy.value(lectureKey))
        co_return held;
    const int epoch = *m_epoch;
    auto holder = std::make_shared<ChatLegacyHolder>();
    holder->lectureKey = lectureKey;
    if (m_sealed)
        co_return holder;
    const quint64 clearsAtStart = m_clears;
    StoredRows rows = co_await m_disk->loadLegacy(lectureKey);
    if (!clearedSince(lectureKey, clearsAtStart))
        holder->rows = std::move(rows);
    if (epoch != *m_epoch || m_sealed)
        co_return holder;
    if (const Legacy stored = m_legacy.value(lectureKey))
        co_return stored;
    m_legacy.insert(lectureKey, holder);
    co_return holder;
}

void ChatStore::emitConv(const ChatConvHolder &conv)
{
    Q_EMIT conversationChanged(conv.conversationId, conv.snapshot());
    if (isUnifiedChatKey(conv.lectureKey))
        notifyUnified();
}

void ChatStore::emitLegacy(const ChatLegacyHolder &legacy)
{
    Q_EMIT legacyChanged(legacy.lectureKey, legacy.snapshot());
}

void ChatStore::notifyUnified()
{
    if (m_unifiedNotifyPending)
        return;
    m_unifiedNotifyPending = true;
    async::postToNextTurn(async::guarded(chatStoreTag, [self = QPointer<ChatStore>(this)] {
        if (!self)
            return;
        self->m_unifiedNotifyPending = false;
        Q_EMIT self->unifiedChanged();
    }));
}

bool ChatStore::phoneOnly(const ChatConvHolder &conv)
{
    if (!conv.record || conv.record->gone)
        return false;
    if (!conv.record->onServer) {
        m_unconfirmedUnified.insert(conv.conversationId);
        return true;
    }
    return m_unconfirmedUnified.contains(conv.conversationId);
}

// --- the write chain --------------------------------------------------------------------------------------------

ChatWriteGate ChatStore::captureGate() const
{
    return [epochCell = std::weak_ptr<int>(m_epoch), epoch = *m_epoch, stamp = m_stamp] {
        const std::shared_ptr<int> current = epochCell.lock();
        return current && *current == epoch && (!stamp || RefreshGuard::isCurrentAccount(*stamp));
    };
}

async::Future<void> ChatStore::enqueue(std::function<QCoro::Task<void>()> task)
{
    if (m_sealed)
        return async::Future<void>::ready();
    return m_chain.enqueue([task = std::move(task)] { return withFailureKind(task); }, kWriteFailure);
}

void ChatStore::enqueueGated(std::function<QCoro::Task<void>(ChatWriteGate)> task)
{
    enqueue([task = std::move(task), gate = captureGate()] { return task(gate); });
}

void ChatStore::enqueueRowWrite(StoredRows rows)
{
    if (rows.isEmpty())
        return;
    enqueueGated([disk = m_disk, rows = std::move(rows), self = QPointer<ChatStore>(this)](
                     ChatWriteGate gate) { return rowWriteTask(disk, rows, gate, self); });
}

QCoro::Task<void> ChatStore::rowWriteTask(
    std::shared_ptr<ChatDisk> disk, StoredRows rows, ChatWriteGate gate, QPointer<ChatStore> self)
{
    std::exception_ptr failure;
    try {
        co_await disk->putRows(rows, gate);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A stream's last write that failed would leave the answer "streaming" on disk, and the next start would drop it.
    if (self && gate()) {
        for (const StoredRowPtr &row : std::as_const(rows)) {
            if (self->stillHeld(row) && !hasRow(self->m_unwritten, row))
                self->m_unwritten.append(row);
        }
    }
    std::rethrow_exception(failure);
}

void ChatStore::enqueueRecordWrite(const Conv &conv, ChatConvRecord record)
{
    enqueueGated([disk = m_disk, conv, record = std::move(record)](
                     ChatWriteGate gate) { return putRecordTask(disk, conv, record, gate); });
}

QCoro::Task<void> ChatStore::putRecordTask(
    std::shared_ptr<ChatDisk> disk, Conv conv, ChatConvRecord record, ChatWriteGate gate)
{
    if (!gate())
        co_return;
    if (conv->rewrite)
        co_await disk->putRows(conv->rows, gate);
    co_await disk->putRecord(record, gate);
    conv->rewrite = false;
}

QCoro::Task<void> ChatStore::dropTask(std::shared_ptr<ChatDisk> disk, Conv conv, ChatConvRecord gone,
    ChatWriteGate gate, std::shared_ptr<std::exception_ptr> failure, QPointer<ChatStore> self)
{
    try {
        co_await disk->deleteConversation(conv->conversationId);
        co_await putRecordTask(disk, conv, gone, gate);
    } catch (...) {
        *failure = std::current_exception();
    }
    if (!*failure)
        co_return;
    // Left as it is, the conversation's rows would come back at the next start.
    if (self && gate())
        self->m_undropped.insert(conv->conversationId, conv);
    std::rethrow_exception(*failure);
}

bool ChatStore::stillHeld(const StoredRowPtr &row) const
{
    if (row->conversationId) {
        const Conv held = m_convs.value(*row->conversationId);
        return held && !held->isGone() && hasRow(held->rows, row);
    }
    const Legacy legacy = m_legacy.value(row->lectureKey);
    return legacy && hasRow(legacy->rows, row);
}

async::Future<void> ChatStore::enqueueDrop(
    const Conv &conv, ChatConvRecord gone, std::shared_ptr<std::exception_ptr> failure)
{
    return enqueue([disk = m_disk, conv, gone = std::move(gone), gate = captureGate(), failure,
                       self = QPointer<ChatStore>(this)] { return dropTask(disk, conv, gone, gate, failure, self); });
}

QCoro::Task<void> ChatStore::mergeWriteTask(std::shared_ptr<ChatDisk> disk, Conv conv, StoredRows rows,
    std::optional<ChatConvRecord> record, ChatWriteGate gate)
{
    std::exception_ptr failure;
    try {
        co_await disk->putRows(rows, gate);
        if (record)
            co_await putRecordTask(disk, conv, *record, gate);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        conv->rewrite = true;
        std::rethrow_exception(failure);
    }
}

void ChatStore::deleteStoredRow(const StoredRowPtr &row)
{
    enqueueGated([disk = m_disk, row](ChatWriteGate gate) { return deleteRowTask(disk, row, gate); });
}

void ChatStore::forgetDirty(const StoredRows &rows)
{
    m_dirty.removeIf([&](const StoredRowPtr &row) { return hasRow(rows, row); });
    m_unwritten.removeIf([&](const StoredRowPtr &row) { return hasRow(rows, row); });
}

void ChatStore::forgetDirtyIf(const std::function<bool(const StoredRow &)> &predicate)
{
    m_dirty.removeIf([&](const StoredRowPtr &row) { return predicate(*row); });
    m_unwritten.removeIf([&](const StoredRowPtr &row) { return predicate(*row); });
}

void ChatStore::markDirty(const StoredRows &rows)
{
    for (const StoredRowPtr &row : rows) {
        if (!hasRow(m_dirty, row))
            m_dirty.append(row);
    }
    if (m_flushTimer)
        return;
    m_flushTimer = async::timers().start(flushDelay, async::guarded(chatStoreTag, [self = QPointer<ChatStore>(this)] {
        if (!self)
            return;
        self->m_flushTimer.reset();
        self->flushDirty();
    }));
}

void ChatStore::flushDirty()
{
    StoredRows dirty = std::exchange(m_unwritten, {});
    for (const StoredRowPtr &row : std::exchange(m_dirty, {})) {
        if (!hasRow(dirty, row))
            dirty.append(row);
    }
    enqueueRowWrite(std::move(dirty));
    for (const Conv &conv : std::exchange(m_undropped, {})) {
        if (conv->isGone())
            enqueueDrop(conv, *conv->record, std::make_shared<std::exception_ptr>());
    }
}

void ChatStore::cancelFlushTimer()
{
    if (m_flushTimer)
        async::timers().cancel(*std::exchange(m_flushTimer, std::nullopt));
}

// --- turns ------------------------------------------------------------------------------------------------------

QCoro::Task<bool> ChatStore::addTurn(QString clientId, QString text, QString conversationId, time::Instant createdAt,
    int epoch, QString lectureKey, std::optional<ChatScope> scope)
{
    const Conv held = co_await conv(conversationId, lectureKey);
    if (!writable(*held, epoch))
        co_return false;
    ChatMessage question;
    question.role = QStringLiteral("user");
    question.content = text;
    question.createdAt = createdAt;
    question.clientId = clientId;
    question.delivery = ChatDelivery::Sending;
    question.attempt = 1;
    question.scope = scope;
    const StoredRowPtr asked = makeStoredRow(lectureKey, conversationId, question);
    const StoredRowPtr answered
        = makeStoredRow(lectureKey, conversationId, emptyAnswerFor(question, ChatGeneration::Waiting));
    held->rows.append(asked);
    held->rows.append(answered);
    held->sort();
    enqueueRowWrite({ asked, answered });
    emitConv(*held);
    co_return true;
}

QCoro::Task<std::optional<ChatStore::Turn>> ChatStore::updateTurn(
    int epoch, QString conversationId, QString clientId, TurnChange change)
{
    const Conv held = co_await conv(conversationId);
    if (!writable(*held, epoch))
        co_return std::nullopt;
    const StoredRowPtr question = held->questionRow(clientId);
    if (!question)
        co_return std::nullopt;
    StoredRowPtr answer = held->answerRow(clientId);

    if (change.question)
        question->message = change.question(question->message);
    if (change.answer) {
        std::optional<ChatMessage> next
            = change.answer(answer ? std::optional<ChatMessage>(answer->message) : std::nullopt);
        if (!next) {
            if (answer) {
                forgetDirty({ answer });
                held->remove(answer);
                deleteStoredRow(answer);
                answer.reset();
            }
        } else if (answer) {
            answer->message = std::move(*next);
        } else {
            answer = makeStoredRow(question->lectureKey, conversationId, std::move(*next));
            held->insertAfter(question, answer);
        }
    }

    bool normalized = false;
    if (!columnOf(question->message, answer ? &answer->message : nullptr)) {
        answer = normalizeTurn(*held, question, answer, bool(change.question));
        normalized = true;
    }
    deriveRecord(held, answer ? std::optional<ChatMessage>(answer->message) : std::nullopt, question->message);

    StoredRows written { question };
    if (answer)
        written.append(answer);
    if (!change.contentOnly || normalized) {
        forgetDirty(written);
        enqueueRowWrite(written);
    } else {
        markDirty(written);
    }
    emitConv(*held);
    co_return Turn { answer ? std::optional<ChatMessage>(answer->message) : std::nullopt, question->message };
}

StoredRowPtr ChatStore::normalizeTurn(
    ChatConvHolder &conv, const StoredRowPtr &question, StoredRowPtr answer, bool questionLeads)
{
    if (questionLeads) {
        const ChatDelivery delivery = question->message.delivery.value_or(ChatDelivery::Sent);
        if (delivery == ChatDelivery::NotSent) {
            if (answer) {
                forgetDirty({ answer });
                conv.remove(answer);
                deleteStoredRow(answer);
            }
            return nullptr;
        }
        const ChatGeneration generation
            = delivery == ChatDelivery::Sent ? ChatGeneration::Finishing : ChatGeneration::Waiting;
        if (answer) {
            answer->message = answer->message.copyWith({ .generation = generation });
            return answer;
        }
        StoredRowPtr made = makeStoredRow(
            question->lectureKey, question->conversationId, emptyAnswerFor(question->message, generation));
        conv.insertAfter(question, made);
        return made;
    }
    if (!answer) {
        question->message = question->message.copyWith({ .delivery = ChatDelivery::NotSent,
            .notSentReason = question->message.notSentReason.value_or(ChatNotSentReason::Rejected) });
        return nullptr;
    }
    ChatDelivery delivery = ChatDelivery::Sent;
    if (answer->message.generation == ChatGeneration::Waiting)
        delivery
            = question->message.delivery == ChatDelivery::Sending ? ChatDelivery::Sending : ChatDelivery::Unconfirmed;
    question->message = question->message.copyWith({ .delivery = delivery, .clearNotSentReason = true });
    return answer;
}

void ChatStore::deriveRecord(const Conv &conv, const std::optional<ChatMessage> &answer, const ChatMessage &question)
{
    if (conv->lectureKey.isEmpty())
        return;
    ChatConvRecord record = conv->record.value_or(ChatConvRecord { conv->conversationId, conv->lectureKey });
    bool changed = false;
    if (question.id && !record.onServer) {
        record.onServer = true;
        changed = true;
    }
    const std::optional<qint64> answerNumber = answer ? serverMessageNumber(answer->id) : std::nullopt;
    if (answerNumber && record.syncedUpTo && *answerNumber <= *record.syncedUpTo) {
        record.syncedUpTo = *answerNumber - 1;
        changed = true;
    }
    if (!changed)
        return;
    conv->record = record;
    enqueueRecordWrite(conv, record);
}

QCoro::Task<std::optional<ChatStore::Turn>> ChatStore::turn(QString conversationId, QString clientId)
{
    const Conv held = co_await conv(conversationId);
    const StoredRowPtr question = held->questionRow(clientId);
    if (!question)
        co_return std::nullopt;
    const StoredRowPtr answer = held->answerRow(clientId);
    co_return Turn { answer ? std::optional<ChatMessage>(answer->message) : std::nullopt, question->message };
}

QCoro::Task<bool> ChatStore::hasLaterQuestion(QString conversationId, QString clientId)
{
    const Conv held = co_await conv(conversationId);
    const StoredRowPtr question = held->questionRow(clientId);
    co_return question && held->hasLaterQuestion(question);
}

// --- conversations ----------------------------------------------------------------------------------------------

QCoro::Task<void> ChatStore::createConversation(int epoch, QString conversationId, QString lectureKey)
{
    const Conv held = co_await conv(conversationId, lectureKey);
    if (held->record || !writable(*held, epoch))
        co_return;
    held->record = ChatConvRecord { conversationId, held->lectureKey };
    if (isUnifiedChatKey(held->lectureKey))
        m_unconfirmedUnified.insert(conversationId);
    enqueueRecordWrite(held, *held->record);
    emitConv(*held);
}

QCoro::Task<void> ChatStore::updateRecord(
    int epoch, QString conversationId, QString lectureKey, std::function<ChatConvRecord(const ChatConvRecord &)> change)
{
    const Conv held = co_await conv(conversationId, lectureKey);
    if (m_sealed || epoch != *m_epoch || PurgedLectures::contains(held->lectureKey))
        co_return;
    held->record = change(held->record.value_or(ChatConvRecord { conversationId, held->lectureKey }));
    enqueueRecordWrite(held, *held->record);
    emitConv(*held);
}

QCoro::Task<void> ChatStore::dropConversation(int epoch, QString conversationId, bool wait)
{
    const Conv held = co_await conv(conversationId);
    if (m_sealed || epoch != *m_epoch)
        co_return;
    forgetDirty(held->rows);
    held->rows.clear();
    const ChatConvRecord gone = held->record.value_or(ChatConvRecord { conversationId, held->lectureKey })
                                    .copyWith({ .gone = true, .clearSyncedUpTo = true });
    held->record = gone;
    m_undropped.remove(conversationId);
    auto failure = std::make_shared<std::exception_ptr>();
    const async::Future<void> done = enqueueDrop(held, gone, failure);
    emitConv(*held);
    if (!wait)
        co_return;
    co_await done;
    if (*failure)
        std::rethrow_exception(*failure);
}

QCoro::Task<QList<ChatMessage>> ChatStore::read(QString conversationId)
{
    const Conv held = co_await conv(conversationId);
    co_return held->snapshot();
}

QCoro::Task<std::optional<ChatConvRecord>> ChatStore::record(QString conversationId)
{
    const Conv held = co_await conv(conversationId);
    co_return held->record;
}

std::optional<QList<ChatMessage>> ChatStore::peek(const QString &conversationId) const
{
    if (accountIsStale())
        return std::nullopt;
    if (const Conv held = m_convs.value(conversationId))
        return held->snapshot();
    return std::nullopt;
}

std::unique_ptr<ChatRowsWatch> ChatStore::watch(const QString &conversationId, RowsCallback onRows)
{
    auto subscription = std::make_unique<ChatRowsWatch>();
    auto start = [](QPointer<ChatStore> self, QPointer<ChatRowsWatch> watcher, QString id,
                     RowsCallback deliver) -> QCoro::Task<void> {
        const int epoch = self->accountEpoch();
        const Conv held = co_await self->conv(id);
        if (!self || !watcher || self->accountEpoch() != epoch)
            co_return;
        deliver(held->snapshot());
        self->keepWatch(watcher);
        connect(self, &ChatStore::conversationChanged, watcher,
            async::guarded(chatStoreTag, [id, deliver](const QString &changed, const QList<ChatMessage> &rows) {
                if (changed == id)
                    deliver(rows);
            }));
    };
    async::spawn(start(this, subscription.get(), conversationId, std::move(onRows)), chatStoreTag);
    return subscription;
}

QCoro::Task<std::optional<QString>> ChatStore::latestConversationId(QString lectureKey)
{
    guardAccount();
    if (m_sealed)
        co_return std::nullopt;
    Conv best;
    for (const QString &id : std::as_const(m_convOrder)) {
        const Conv candidate = m_convs.value(id);
        if (!candidate || candidate->isGone() || candidate->lectureKey != lectureKey || candidate->rows.isEmpty())
            continue;
        if (!best || candidate->rows.last()->message.createdAt > best->rows.last()->message.createdAt)
            best = candidate;
    }
    const std::optional<QString> bestId = best ? std::optional(best->conversationId) : std::nullopt;
    const std::optional<QString> onDisk = co_await m_disk->latestConversationId(lectureKey);
    if (!onDisk || onDisk == bestId)
        co_return bestId;
    // The disk still lists a conversation whose drop failed or has not run yet; memory knows it is gone.
    const Conv fromDisk = co_await conv(*onDisk);
    if (fromDisk->isGone())
        co_return bestId;
    if (!best
        || (!fromDisk->rows.isEmpty()
            && fromDisk->rows.last()->message.createdAt > best->rows.last()->message.createdAt))
        co_return fromDisk->conversationId;
    co_return bestId;
}

bool ChatStore::hasUnresolvedWithoutClientId(const QString &conversationId) const
{
    const Conv held = m_convs.value(conversationId);
    if (!held || held->isGone())
        return false;
    for (const StoredRowPtr &row : held->rows) {
        if (isUnresolvedWithoutClientId(row->message))
            return true;
    }
    return false;
}

QList<ChatStore::ConversationRef> ChatStore::awaitingHistory() const
{
    QList<ConversationRef> found;
    for (const QString &id : m_convOrder) {
        if (hasUnresolvedWithoutClientId(id))
            found.append({ id, m_convs.value(id)->lectureKey });
    }
    return found;
}

QList<ChatStore::AwaitingVerdict> ChatStore::awaitingVerdict() const
{
    QList<AwaitingVerdict> found;
    for (const QString &id : m_convOrder) {
        const Conv held = m_convs.value(id);
        if (!held || held->isGone())
            continue;
        for (const StoredRowPtr &row : held->rows) {
            if (!row->message.isQuestion() || !row->message.clientId)
                continue;
            const StoredRowPtr answer = held->answerRow(*row->message.clientId);
            const std::optional<ChatTurnColumn> column = columnOf(row->message, answer ? &answer->message : nullptr);
            if (column == ChatTurnColumn::finishing || column == ChatTurnColumn::checking)
                found.append({ *row->message.clientId, id, held->lectureKey });
        }
    }
    return found;
}

QCoro::Task<QList<ChatStore::UnresolvedRow>> ChatStore::unresolved()
{
    if (m_sealed)
        co_return QList<UnresolvedRow> {};
    const StoredRows open = co_await m_disk->loadUnresolved();
    QSet<QString> loaded;
    for (const StoredRowPtr &row : open) {
        if (!row->conversationId || loaded.contains(*row->conversationId))
            continue;
        loaded.insert(*row->conversationId);
        co_await conv(*row->conversationId, row->lectureKey);
    }
    QList<UnresolvedRow> found;
    for (const QString &id : std::as_const(m_convOrder)) {
        const Conv held = m_convs.value(id);
        for (const StoredRowPtr &row : held->rows) {
            if (isUnresolved(row->message))
                found.append({ id, held->lectureKey, row->message });
        }
    }
    co_return found;
}

QCoro::Task<void> ChatStore::clearLecture(QString lectureKey)
{
    if (isUnifiedChatKey(lectureKey))
        co_return;
    guardAccount();
    const QStringList ids = m_convOrder;
    for (const QString &id : ids) {
        const Conv held = m_convs.value(id);
        if (held->lectureKey != lectureKey)
            continue;
        held->rows.clear();
        held->record.reset();
        m_convs.remove(id);
        m_convOrder.removeOne(id);
        emitConv(*held);
    }
    forgetDirtyIf([&](const StoredRow &row) { return row.lectureKey == lectureKey; });
    if (const Legacy legacy = m_legacy.take(lectureKey)) {
        legacy->rows.clear();
        emitLegacy(*legacy);
    }
    // Until the delete has run, the disk still holds the rows: a load in between must not bring them back.
    ++(*m_clearing)[lectureKey];
    m_lastClear.insert(lectureKey, ++m_clears);
    enqueue(
        [disk = m_disk, lectureKey, clearing = m_clearing] { return deleteLectureTask(disk, lectureKey, clearing); });
    co_await m_chain.idle();
}

QCoro::Task<void> ChatStore::deleteLectureTask(
    std::shared_ptr<ChatDisk> disk, QString lectureKey, std::shared_ptr<QHash<QString, int>> clearing)
{
    const auto ran = [&] {
        if (--(*clearing)[lectureKey] <= 0)
            clearing->remove(lectureKey);
    };
    try {
        co_await disk->deleteLecture(lectureKey);
    } catch (...) {
        ran();
        throw;
    }
    ran();
}

bool ChatStore::clearedSince(const QString &lectureKey, quint64 since) const
{
    return !lectureKey.isEmpty() && (m_clearing->contains(lectureKey) || m_lastClear.value(lectureKey) > since);
}

void ChatStore::reset()
{
    ++*m_epoch;
    m_stamp.reset();
    cancelFlushTimer();
    m_dirty.clear();
    m_unwritten.clear();
    m_undropped.clear();
    const QHash<QString, Conv> convs = std::exchange(m_convs, {});
    const QStringList order = std::exchange(m_convOrder, {});
    const QHash<QString, Legacy> legacy = std::exchange(m_legacy, {});
    m_loads.clear();
    m_unifiedLoad.reset();
    m_unifiedLoadedEpoch = -1;
    m_unconfirmedUnified.clear();
    for (const QString &id : order) {
        const Conv held = convs.value(id);
        held->rows.clear();
        emitConv(*held);
    }
    for (const Legacy &holder : legacy) {
        holder->rows.clear();
        emitLegacy(*holder);
    }
    endWatches();
    notifyUnified();
}

void ChatStore::keepWatch(ChatRowsWatch *watcher)
{
    m_watches.removeIf([](const QPointer<ChatRowsWatch> &kept) { return kept.isNull(); });
    m_watches.append(watcher);
}

void ChatStore::endWatches()
{
    // A watch names an id, not an account: under the next one the same id would be someone else's rows.
    for (const QPointer<ChatRowsWatch> &watcher : std::exchange(m_watches, {})) {
        if (watcher)
            disconnect(this, nullptr, watcher, nullptr);
    }
}

void ChatStore::resetForWipe()
{
    reset();
    m_sealed = true;
}

void ChatStore::openAfterWipe()
{
    m_sealed = false;
}

QCoro::Task<void> ChatStore::flush()
{
    cancelFlushTimer();
    if (!m_dirty.isEmpty() || !m_unwritten.isEmpty() || !m_undropped.isEmpty())
        flushDirty();
    co_await m_chain.idle();
}

// --- legacy rows ------------------------------------------------------------------------------------------------

QCoro::Task<bool> ChatStore::hasLegacy(QString lectureKey)
{
    const Legacy legacy = co_await legacyOf(lectureKey);
    co_return !legacy->rows.isEmpty();
}

std::unique_ptr<ChatRowsWatch> ChatStore::watchLegacy(const QString &lectureKey, RowsCallback onRows)
{
    auto subscription = std::make_unique<ChatRowsWatch>();
    auto start = [](QPointer<ChatStore> self, QPointer<ChatRowsWatch> watcher, QString key,
                     RowsCallback deliver) -> QCoro::Task<void> {
        const int epoch = self->accountEpoch();
        const Legacy legacy = co_await self->legacyOf(key);
        if (!self || !watcher || self->accountEpoch() != epoch)
            co_return;
        deliver(legacy->snapshot());
        self->keepWatch(watcher);
        connect(self, &ChatStore::legacyChanged, watcher,
            async::guarded(chatStoreTag, [key, deliver](const QString &changed, const QList<ChatMessage> &rows) {
                if (changed == key)
                    deliver(rows);
            }));
    };
    async::spawn(start(this, subscription.get(), lectureKey, std::move(onRows)), chatStoreTag);
    return subscription;
}

QCoro::Task<void> ChatStore::discardLegacy(int epoch, QString lectureKey)
{
    const Legacy legacy = co_await legacyOf(lectureKey);
    if (epoch != *m_epoch || legacy->rows.isEmpty())
        co_return;
    QList<qint64> ids;
    for (const StoredRowPtr &row : std::as_const(legacy->rows)) {
        if (row->databaseId)
            ids.append(*row->databaseId);
    }
    legacy->rows.clear();
    enqueue([disk = m_disk, ids] { return disk->deleteRows(ids); });
    emitLegacy(*legacy);
}

QCoro::Task<void> ChatStore::adoptLegacy(
    int epoch, QString lectureKey, QString conversationId, std::optional<QList<ChatMessage>> serverRows)
{
    const Legacy legacy = co_await legacyOf(lectureKey);
    const Conv held = co_await conv(conversationId, lectureKey);
    if (!writable(*held, epoch) || legacy->rows.isEmpty())
        co_return;
    QList<ChatMessage> unmatched = serverRows.value_or(QList<ChatMessage>());
    StoredRows adopted;
    QList<qint64> dropped;
    for (const StoredRowPtr &row : std::as_const(legacy->rows)) {
        bool keep = !serverRows;
        if (serverRows) {
            for (qsizetype i = 0; i < unmatched.size(); ++i) {
                if (unmatched[i].role == row->message.role && unmatched[i].content == row->message.content) {
                    unmatched.removeAt(i);
                    keep = true;
                    break;
                }
            }
        }
        if (keep)
            adopted.append(makeStoredRow(lectureKey, conversationId, row->message, row->databaseId));
        else if (row->databaseId)
            dropped.append(*row->databaseId);
    }
    held->rows.append(adopted);
    held->sort();
    legacy->rows.clear();
    enqueueGated([disk = m_disk, dropped, adopted](
                     ChatWriteGate gate) { return replaceRowsTask(disk, dropped, adopted, gate); });
    emitConv(*held);
}

// --- unified conversations --------------------------------------------------------------------------------------

QCoro::Task<void> ChatStore::ensureUnifiedLoaded()
{
    guardAccount();
    const int epoch = *m_epoch;
    if (m_unifiedLoadedEpoch == epoch || m_sealed)
        co_return;
    if (!m_unifiedLoad || m_unifiedLoadEpoch != epoch) {
        m_unifiedLoadEpoch = epoch;
        auto run = [](QPointer<ChatStore> self, int epoch) -> QCoro::Task<void> {
            std::exception_ptr failure;
            try {
                const QStringList ids = co_await self->m_disk->unifiedConversationIds();
                bool complete = true;
                for (const QString &id : ids) {
                    if (!self || *self->m_epoch != epoch) {
                        complete = false;
                        break;
                    }
                    co_await self->conv(id);
                }
                if (self && complete && *self->m_epoch == epoch && !self->m_sealed)
                    self->m_unifiedLoadedEpoch = epoch;
            } catch (...) {
                failure = std::current_exception();
            }
            if (self) {
                if (self->m_unifiedLoadEpoch == epoch)
                    self->m_unifiedLoad.reset();
                self->notifyUnified();
            }
            if (failure)
                std::rethrow_exception(failure);
        };
        m_unifiedLoad = async::toFuture(run(this, epoch));
    }
    const async::Future<void> pending = *m_unifiedLoad;
    co_await pending;
}

QList<ChatStore::UnifiedEntry> ChatStore::unifiedSnapshot()
{
    if (accountIsStale())
        return {};
    QList<UnifiedEntry> entries;
    for (const QString &id : std::as_const(m_convOrder)) {
        const Conv held = m_convs.value(id);
        if (isUnifiedChatKey(held->lectureKey))
            entries.append({ id, phoneOnly(*held), held->record, held->snapshot() });
    }
    return entries;
}

QStringList ChatStore::unifiedAwaitingConfirm()
{
    if (accountIsStale())
        return {};
    QStringList ids;
    for (const QString &id : std::as_const(m_convOrder)) {
        const Conv held = m_convs.value(id);
        if (isUnifiedChatKey(held->lectureKey) && !held->rows.isEmpty() && phoneOnly(*held) && held->record->onServer)
            ids.append(id);
    }
    return ids;
}

void ChatStore::markUnifiedSeen(int epoch, const QStringList &ids)
{
    // A list asked for before a sign-out or an account switch names none of the chats held now.
    if (epoch != *m_epoch)
        return;
    for (const QString &id : ids)
        m_unconfirmedUnified.remove(id);
}

} // namespace tavoni
