/*
 * Keeps chat conversations in memory as holders of rows plus a record, backed by a disk that is
 * written behind them. An operation first gets its holder, which may suspend, then checks that the
 * account epoch and the conversation still allow the change, edits the holder, queues the disk
 * work and emits a full snapshot. The shared scope carries the epoch, the seal set for a wipe and
 * the lectures being cleared. Rows without a conversation live in separate legacy holders until
 * they are adopted or discarded, and unified conversations have their own index on top.
 */
#include "app/services/chat/chat_store.h"

#include "app/models/chat/chat_keys.h"
#include "app/models/chat/chat_turn_column.h"
#include "app/services/chat/chat_server_merge.h"
#include "app/services/installed_service.h"
#include "app/services/session/purged_lectures.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"

#include <QPointer>

#include <utility>

namespace tavoni {

namespace {

const QString chatStoreTag = QStringLiteral("[Chat] ");

// Copies the message out, so the result stays as it was when the row is later changed; a null row
// gives an empty optional.
std::optional<ChatMessage> messageOf(const StoredRowPtr &row)
{
    return row ? std::optional<ChatMessage>(row->message) : std::nullopt;
}

} // namespace

const state::ServiceProvider<ChatStore> chatStoreProvider { QStringLiteral("chatStore"), state::Lifetime::KeepAlive,
    requireInstalled<ChatStore>("the chat store") };

// The write queue gets callbacks instead of copies of state, so it can ask for the gate, the seal
// and whether a row is still held at the moment it needs them. The unified index loads through
// conv(), which puts its loads behind the same account check and into the same holders.
ChatStore::ChatStore(std::shared_ptr<ChatDisk> disk, QObject *parent)
    : QObject(parent)
    , m_disk(disk)
    , m_writes(disk,
          { .gate = [this] { return m_scope.gate(); },
              .stillHeld = [this](const StoredRowPtr &row) { return stillHeld(row); },
              .sealed = [this] { return m_scope.isSealed(); } })
    , m_convs(disk, m_scope)
    , m_legacy(disk, m_scope)
    , m_unified(disk, m_scope, [this](QString id) { return conv(std::move(id)); })
{
    connect(&m_unified, &ChatUnifiedIndex::changed, this, &ChatStore::unifiedChanged);
}

ChatStore::~ChatStore() = default;

int ChatStore::accountEpoch() const
{
    return m_scope.nextEpoch();
}

// --- account, holders, publishing -------------------------------------------------------------------------------

void ChatStore::guardAccount()
{
    // Must run before a holder is looked up: with a stale scope the old account's holders are
    // emptied first, and the stamp below then applies to a clean state.
    if (m_scope.isStale())
        reset();
    m_scope.stampIfNone();
}

bool ChatStore::writable(const ChatConvHolder &conv, int epoch) const
{
    // Callers ask this after their co_await, since a wipe, an account change, a purge or a drop
    // can happen while the holder loads. One failed condition refuses the change.
    return !m_scope.isSealed() && epoch == m_scope.epoch() && !PurgedLectures::contains(conv.lectureKey)
        && !conv.isGone();
}

QCoro::Task<ChatStore::Conv> ChatStore::conv(QString conversationId, std::optional<QString> lectureKey)
{
    // This is a plain function returning the task, so the account check runs at the call itself,
    // before any suspension.
    guardAccount();
    return m_convs.get(std::move(conversationId), std::move(lectureKey));
}

QCoro::Task<ChatStore::Legacy> ChatStore::legacyOf(QString lectureKey)
{
    guardAccount();
    return m_legacy.get(std::move(lectureKey));
}

QCoro::Task<QList<ChatMessage>> ChatStore::rowsOf(QString conversationId)
{
    const Conv held = co_await conv(conversationId);
    co_return held->snapshot();
}

QCoro::Task<QList<ChatMessage>> ChatStore::legacyRowsOf(QString lectureKey)
{
    const Legacy legacy = co_await legacyOf(lectureKey);
    co_return legacy->snapshot();
}

void ChatStore::emitConv(const ChatConvHolder &conv)
{
    // Listeners get the whole list, not a difference, so a missed or repeated signal does no
    // lasting harm.
    Q_EMIT conversationChanged(conv.conversationId, conv.snapshot());
    if (isUnifiedChatKey(conv.lectureKey))
        m_unified.notify();
}

void ChatStore::emitLegacy(const ChatLegacyHolder &legacy)
{
    Q_EMIT legacyChanged(legacy.lectureKey, legacy.snapshot());
}

bool ChatStore::stillHeld(const StoredRowPtr &row) const
{
    // Looks for this very row object among the held ones. A row whose conversation was dropped or
    // left memory no longer counts, and one without a conversation id is looked up among the
    // legacy holders.
    if (row->conversationId) {
        const Conv held = m_convs.held(*row->conversationId);
        return held && !held->isGone() && held->rows.contains(row);
    }
    return m_legacy.holds(row);
}

void ChatStore::dropRow(const StoredRowPtr &row)
{
    if (!row)
        return;
    // Pending work for the row is forgotten before the delete is queued, so that a delayed write
    // does not bring it back. Null is accepted because normalizing a turn may remove nothing.
    m_writes.forget({ row });
    m_writes.deleteRow(row);
}

// --- watches ----------------------------------------------------------------------------------------------------

std::unique_ptr<ChatRowsWatch> ChatStore::watch(const QString &conversationId, RowsCallback onRows)
{
    // The loader and the signal must belong together: both use the conversation id as their key
    // here, and the lecture key in watchLegacy().
    return watchRows(conversationId, { &ChatStore::rowsOf, &ChatStore::conversationChanged }, std::move(onRows));
}

std::unique_ptr<ChatRowsWatch> ChatStore::watchLegacy(const QString &lectureKey, RowsCallback onRows)
{
    return watchRows(lectureKey, { &ChatStore::legacyRowsOf, &ChatStore::legacyChanged }, std::move(onRows));
}

std::unique_ptr<ChatRowsWatch> ChatStore::watchRows(const QString &key, RowsSource source, RowsCallback onRows)
{
    // The subscription is returned at once, and the first rows come when the load finishes.
    // Destroying it ends the watch, even in the middle of the load.
    auto subscription = std::make_unique<ChatRowsWatch>();
    // The lambda captures nothing on purpose: it is gone when watchRows() returns, while its
    // coroutine may still be suspended. Parameters are copied into the coroutine frame and stay
    // valid.
    auto start = [](QPointer<ChatStore> self, QPointer<ChatRowsWatch> watcher, QString key, RowsSource source,
                     RowsCallback deliver) -> QCoro::Task<void> {
        const int epoch = self->accountEpoch();
        const QList<ChatMessage> rows = co_await (self.data()->*source.load)(key);
        // Either object may have been destroyed during the load, and rows loaded for an earlier
        // account must not reach this watcher.
        if (!self || !watcher || self->accountEpoch() != epoch)
            co_return;
        // No co_await lies between this first delivery and the connect, so no other coroutine can
        // slip a change in between them.
        deliver(rows);
        self->keepWatch(watcher);
        // The watcher is the context object, so Qt breaks the connection when it is destroyed. The
        // signal covers all conversations, hence the key test: a watch on "a" ignores a change of
        // "b".
        connect(self, source.changed, watcher,
            async::guarded(chatStoreTag, [key, deliver](const QString &changed, const QList<ChatMessage> &rows) {
                if (changed == key)
                    deliver(rows);
            }));
    };
    async::spawn(start(this, subscription.get(), key, source, std::move(onRows)), chatStoreTag);
    return subscription;
}

void ChatStore::keepWatch(ChatRowsWatch *watcher)
{
    // Destroyed watchers leave null pointers behind; pruning them on each addition keeps the list
    // from growing with every screen opened.
    m_watches.removeIf([](const QPointer<ChatRowsWatch> &kept) { return kept.isNull(); });
    m_watches.append(watcher);
}

void ChatStore::endWatches()
{
    // A watch names an id, not an account: under the next one the same id would be someone else's rows.
    for (const QPointer<ChatRowsWatch> &watcher : std::exchange(m_watches, {})) {
        // The object still belongs to its caller but falls silent; rows arrive again only through
        // a new watch.
        if (watcher)
            disconnect(this, nullptr, watcher, nullptr);
    }
}

// --- turns ------------------------------------------------------------------------------------------------------

QCoro::Task<bool> ChatStore::addTurn(QString clientId, QString text, QString conversationId, time::Instant createdAt,
    int epoch, QString lectureKey, std::optional<ChatScope> scope)
{
    const Conv held = co_await conv(conversationId, lectureKey);
    // False tells the caller that nothing was stored, neither in memory nor on disk.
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
    // The answer row exists from the start, in the waiting state, so the turn is complete before
    // any reply arrives. Both rows go to the disk in one call.
    const StoredRowPtr answered
        = makeStoredRow(lectureKey, conversationId, emptyAnswerTo(question, ChatGeneration::Waiting));
    held->rows.append(asked);
    held->rows.append(answered);
    // The holder's order decides where the pair ends up, not the append.
    held->sort();
    m_writes.writeRows({ asked, answered });
    emitConv(*held);
    co_return true;
}

QCoro::Task<std::optional<ChatStore::Turn>> ChatStore::updateTurn(
    int epoch, QString conversationId, QString clientId, TurnChange change)
{
    const Conv held = co_await conv(conversationId);
    // An empty result means nothing was changed: the write was refused, or the question is not in
    // this conversation.
    if (!writable(*held, epoch))
        co_return std::nullopt;
    const StoredRowPtr question = held->questionRow(clientId);
    if (!question)
        co_return std::nullopt;
    StoredRowPtr answer = held->answerRow(clientId);

    if (change.question)
        question->message = change.question(question->message);
    if (change.answer) {
        // The callback sees the current answer, or nothing if there is none. An empty return
        // removes an existing row, or leaves the turn without one; a message overwrites the
        // existing row or creates one right after the question.
        std::optional<ChatMessage> next = change.answer(messageOf(answer));
        if (!next) {
            if (answer) {
                held->remove(answer);
                // Clearing the local pointer as well keeps the removed row out of the column
                // check, the write list and the returned turn below.
                dropRow(std::exchange(answer, nullptr));
            }
        } else if (answer) {
            // The row object stays the same, so work already queued for it still refers to the
            // held row.
            answer->message = std::move(*next);
        } else {
            answer = makeStoredRow(question->lectureKey, conversationId, std::move(*next));
            held->insertAfter(question, answer);
        }
    }

    bool normalized = false;
    // The question and answer states together must fit a known column. If the callbacks left a
    // pair that fits none, the holder repairs it, told whether the question was among the things
    // changed; the answer may come back replaced or null.
    if (!columnOf(question->message, answer ? &answer->message : nullptr)) {
        const ChatGridTurn turn = held->normalizeTurn(question, answer, bool(change.question));
        dropRow(turn.removed);
        answer = turn.answer;
        normalized = true;
    }
    // Derived after the repair, so the record reflects the final states and not the ones the
    // callbacks produced.
    if (const std::optional<ChatConvRecord> record = held->recordAfterTurn(messageOf(answer), question->message)) {
        held->record = record;
        m_writes.writeRecord(held, *record);
    }

    StoredRows written { question };
    if (answer)
        written.append(answer);
    // A content-only change is just marked dirty, to be written later; anything else replaces that
    // pending mark with a write now. A repair overrides the flag: with contentOnly true and
    // normalized true the test reads false || true, so the rows are written at once.
    if (!change.contentOnly || normalized) {
        m_writes.forget(written);
        m_writes.writeRows(written);
    } else {
        m_writes.markDirty(written);
    }
    emitConv(*held);
    co_return Turn { messageOf(answer), question->message };
}

QCoro::Task<std::optional<ChatStore::Turn>> ChatStore::turn(QString conversationId, QString clientId)
{
    const Conv held = co_await conv(conversationId);
    const StoredRowPtr question = held->questionRow(clientId);
    if (!question)
        co_return std::nullopt;
    // A question without an answer row still yields a turn, with the answer part empty.
    co_return Turn { messageOf(held->answerRow(clientId)), question->message };
}

QCoro::Task<bool> ChatStore::hasLaterQuestion(QString conversationId, QString clientId)
{
    const Conv held = co_await conv(conversationId);
    const StoredRowPtr question = held->questionRow(clientId);
    // An unknown question counts as having no later one.
    co_return question && held->hasLaterQuestion(question);
}

QCoro::Task<QSet<QString>> ChatStore::applyServerRows(int epoch, QString conversationId, QString lectureKey,
    QList<ChatMessage> serverRows, QHash<QString, qint64> attemptsAtFetch, std::optional<qint64> highestNumber)
{
    const Conv held = co_await conv(conversationId, lectureKey);
    if (!writable(*held, epoch))
        co_return QSet<QString>();
    ChatServerMerge merge(*held, { lectureKey, std::move(serverRows), std::move(attemptsAtFetch), highestNumber });
    // The merge edits the holder directly; its lists then say which rows to delete and which to
    // write.
    merge.run();
    for (const StoredRowPtr &removed : merge.removed())
        dropRow(removed);
    // Rows, then the record, in one task; a failure makes the next record write rewrite every row.
    if (!merge.touched().isEmpty() || merge.recordChanged()) {
        m_writes.forget(merge.touched());
        // An unchanged record is passed as empty, so that the write covers the rows alone.
        m_writes.writeMerge(held, merge.touched(), merge.recordChanged() ? held->record : std::nullopt);
    }
    emitConv(*held);
    co_return merge.settled();
}

// --- conversations ----------------------------------------------------------------------------------------------

QCoro::Task<void> ChatStore::createConversation(int epoch, QString conversationId, QString lectureKey)
{
    const Conv held = co_await conv(conversationId, lectureKey);
    // An existing record makes a repeated call a no-op, so it cannot overwrite what is already
    // known about the conversation.
    if (held->record || !writable(*held, epoch))
        co_return;
    held->record = ChatConvRecord { conversationId, held->lectureKey };
    // Has to come before emitConv(), which notifies the unified index: listeners then already find
    // the conversation marked.
    if (isUnifiedChatKey(held->lectureKey))
        m_unified.markUnconfirmed(conversationId);
    m_writes.writeRecord(held, *held->record);
    emitConv(*held);
}

QCoro::Task<void> ChatStore::updateRecord(
    int epoch, QString conversationId, QString lectureKey, std::function<ChatConvRecord(const ChatConvRecord &)> change)
{
    const Conv held = co_await conv(conversationId, lectureKey);
    // Unlike writable(), this does not refuse a conversation that is gone, so `change` can also
    // clear that mark. Without a record it starts from a blank one holding just the two ids.
    if (m_scope.isSealed() || epoch != m_scope.epoch() || PurgedLectures::contains(held->lectureKey))
        co_return;
    held->record = change(held->record.value_or(ChatConvRecord { conversationId, held->lectureKey }));
    m_writes.writeRecord(held, *held->record);
    emitConv(*held);
}

QCoro::Task<void> ChatStore::dropConversation(int epoch, QString conversationId, bool wait)
{
    const Conv held = co_await conv(conversationId);
    if (m_scope.isSealed() || epoch != m_scope.epoch())
        co_return;
    // Needs the row list, so it comes before the clear.
    m_writes.forget(held->rows);
    held->rows.clear();
    // The record is kept with its gone mark instead of being removed; it is what makes later
    // writes to this conversation be refused. The sync position is cleared, as the rows it
    // described are no longer here.
    const ChatConvRecord gone = held->record.value_or(ChatConvRecord { conversationId, held->lectureKey })
                                    .copyWith({ .gone = true, .clearSyncedUpTo = true });
    held->record = gone;
    m_writes.forgetUndropped(conversationId);
    // Shared, because without `wait` this coroutine ends while the drop may still be running and
    // may yet store its error.
    auto failure = std::make_shared<std::exception_ptr>();
    const async::Future<void> done = m_writes.drop(held, gone, failure);
    // Listeners see the empty conversation before the disk is done. A caller that waits gets a
    // disk failure rethrown afterwards, with memory already emptied.
    emitConv(*held);
    if (!wait)
        co_return;
    co_await done;
    if (*failure)
        std::rethrow_exception(*failure);
}

QCoro::Task<QList<ChatMessage>> ChatStore::read(QString conversationId)
{
    return rowsOf(std::move(conversationId));
}

QCoro::Task<std::optional<ChatConvRecord>> ChatStore::record(QString conversationId)
{
    const Conv held = co_await conv(conversationId);
    co_return held->record;
}

std::optional<QList<ChatMessage>> ChatStore::peek(const QString &conversationId) const
{
    // Reads memory without loading. Empty means the conversation is not held or the account is
    // stale, which differs from an empty list: held, but without rows.
    if (m_scope.isStale())
        return std::nullopt;
    if (const Conv held = m_convs.held(conversationId))
        return held->snapshot();
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> ChatStore::latestConversationId(QString lectureKey)
{
    guardAccount();
    if (m_scope.isSealed())
        co_return std::nullopt;
    const Conv best = m_convs.newestOf(lectureKey);
    const std::optional<QString> bestId = best ? std::optional(best->conversationId) : std::nullopt;
    const std::optional<QString> onDisk = co_await m_disk->latestConversationId(lectureKey);
    if (!onDisk || onDisk == bestId)
        co_return bestId;
    // The disk still lists a conversation whose drop failed or has not run yet; memory knows it is gone.
    const Conv fromDisk = co_await conv(*onDisk);
    if (fromDisk->isGone())
        co_return bestId;
    // Disk wins if memory had no candidate or its last row is strictly newer: with last rows at
    // 10:00 in memory and 10:05 on disk the disk's id is returned, while a tie or a disk
    // conversation without rows keeps the one from memory.
    if (!best
        || (!fromDisk->rows.isEmpty()
            && fromDisk->rows.last()->message.createdAt > best->rows.last()->message.createdAt))
        co_return fromDisk->conversationId;
    co_return bestId;
}

bool ChatStore::hasUnresolvedWithoutClientId(const QString &conversationId) const
{
    return m_convs.hasUnresolvedWithoutClientId(conversationId);
}

QList<ChatStore::ConversationRef> ChatStore::awaitingHistory() const
{
    return m_convs.awaitingHistory();
}

QList<ChatStore::AwaitingVerdict> ChatStore::awaitingVerdict() const
{
    return m_convs.awaitingVerdict();
}

QCoro::Task<QList<ChatStore::UnresolvedRow>> ChatStore::unresolved()
{
    if (m_scope.isSealed())
        co_return QList<UnresolvedRow> {};
    const StoredRows open = co_await m_disk->loadUnresolved();
    QSet<QString> loaded;
    for (const StoredRowPtr &row : open) {
        // Legacy rows have no conversation to load, and several open rows of one conversation need
        // a single load.
        if (!row->conversationId || loaded.contains(*row->conversationId))
            continue;
        loaded.insert(*row->conversationId);
        co_await conv(*row->conversationId, row->lectureKey);
    }
    // Answered from memory, not from the disk's list, since held rows may have moved on from what
    // the disk still shows as open.
    co_return m_convs.unresolvedRows();
}

// --- clearing ---------------------------------------------------------------------------------------------------

QCoro::Task<void> ChatStore::clearLecture(QString lectureKey)
{
    if (isUnifiedChatKey(lectureKey))
        co_return;
    guardAccount();
    // The holders are taken out of the map first, so a listener that reads back during the signal
    // does not find the old ones.
    for (const Conv &held : m_convs.takeLecture(lectureKey)) {
        held->rows.clear();
        held->record.reset();
        emitConv(*held);
    }
    // Goes by lecture key, so it also reaches queued rows that belong to none of the holders just
    // taken.
    m_writes.forgetIf([&](const StoredRow &row) { return row.lectureKey == lectureKey; });
    if (const Legacy legacy = m_legacy.take(lectureKey)) {
        legacy->rows.clear();
        emitLegacy(*legacy);
    }
    // Until the delete has run, the disk still holds the rows: a load in between must not bring them back.
    m_scope.beginClear(lectureKey);
    m_writes.deleteLecture(lectureKey, m_scope.clearing());
    // Waits for the whole write queue, not just for this delete.
    co_await m_writes.idle();
}

void ChatStore::reset()
{
    // The epoch moves first: operations suspended in a load then fail their epoch check when they
    // resume, instead of writing into the next account.
    m_scope.advance();
    m_writes.clear();
    // Everything is taken out before the first signal, so listeners never meet a half-emptied
    // store.
    const QList<Conv> convs = m_convs.takeAll();
    const QHash<QString, Legacy> legacy = m_legacy.takeAll();
    m_unified.reset();
    for (const Conv &held : convs) {
        held->rows.clear();
        emitConv(*held);
    }
    for (const Legacy &holder : legacy) {
        holder->rows.clear();
        emitLegacy(*holder);
    }
    // Comes after the signals above, so each watcher still receives its empty list before it is
    // cut off.
    endWatches();
    m_unified.notify();
}

void ChatStore::resetForWipe()
{
    // Empties memory, then seals the store: changes that test the seal are refused until
    // openAfterWipe().
    reset();
    m_scope.setSealed(true);
}

void ChatStore::openAfterWipe()
{
    m_scope.setSealed(false);
}

QCoro::Task<void> ChatStore::flush()
{
    return m_writes.flush();
}

// --- legacy rows ------------------------------------------------------------------------------------------------

QCoro::Task<bool> ChatStore::hasLegacy(QString lectureKey)
{
    const Legacy legacy = co_await legacyOf(lectureKey);
    co_return !legacy->rows.isEmpty();
}

QCoro::Task<void> ChatStore::discardLegacy(int epoch, QString lectureKey)
{
    const Legacy legacy = co_await legacyOf(lectureKey);
    if (epoch != m_scope.epoch() || legacy->rows.isEmpty())
        co_return;
    // The rows leave the holder and go straight to the delete, so memory and the queued disk work
    // cover the same set.
    m_writes.deleteRows(ChatLegacyRows::empty(*legacy));
    emitLegacy(*legacy);
}

QCoro::Task<void> ChatStore::adoptLegacy(
    int epoch, QString lectureKey, QString conversationId, std::optional<QList<ChatMessage>> serverRows)
{
    const Legacy legacy = co_await legacyOf(lectureKey);
    const Conv held = co_await conv(conversationId, lectureKey);
    // Tested after both loads, as either may suspend. Without legacy rows there is nothing to
    // move, so a second adoption changes nothing.
    if (!writable(*held, epoch) || legacy->rows.isEmpty())
        co_return;
    ChatLegacyRows::Adoption adoption = ChatLegacyRows::adoption(*legacy, conversationId, serverRows);
    held->rows.append(adoption.adopted);
    held->sort();
    legacy->rows.clear();
    // Old rows and their replacements go to the queue as one operation. It comes last because it
    // moves the adoption's lists away, after the holder has taken its copy.
    m_writes.replaceRows(std::move(adoption.dropped), std::move(adoption.adopted));
    emitConv(*held);
}

// --- unified conversations --------------------------------------------------------------------------------------

QCoro::Task<void> ChatStore::ensureUnifiedLoaded()
{
    guardAccount();
    return m_unified.ensureLoaded();
}

QList<ChatStore::UnifiedEntry> ChatStore::unifiedSnapshot()
{
    // A stale account gives an empty list here without a reset; that is left to the next call that
    // passes guardAccount().
    if (m_scope.isStale())
        return {};
    return m_unified.snapshot(m_convs.inOrder());
}

QStringList ChatStore::unifiedAwaitingConfirm()
{
    if (m_scope.isStale())
        return {};
    return m_unified.awaitingConfirm(m_convs.inOrder());
}

void ChatStore::markUnifiedSeen(int epoch, const QStringList &ids)
{
    m_unified.markSeen(epoch, ids);
}

} // namespace tavoni
