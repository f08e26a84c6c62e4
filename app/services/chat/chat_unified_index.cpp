/*
 * Brings the unified conversations from disk into memory once per account epoch and tells which of
 * them no server list has confirmed. Concurrent callers share one load, which opens the
 * conversations one after another through the callback given at construction. Looking at a
 * conversation that is not yet on the server marks it unconfirmed, and the mark stays until it is
 * seen in a list or the index is reset.
 */
#include "app/services/chat/chat_unified_index.h"

#include "app/models/chat/chat_keys.h"
#include "app/services/chat/chat_store_scope.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace tavoni {

namespace {

const QString unifiedIndexTag = QStringLiteral("[Chat] ");

} // namespace

ChatUnifiedIndex::ChatUnifiedIndex(std::shared_ptr<ChatDisk> disk, const ChatStoreScope &scope, Open open)
    : m_disk(std::move(disk))
    , m_scope(scope)
    , m_open(std::move(open))
{
}

QCoro::Task<void> ChatUnifiedIndex::ensureLoaded()
{
    const int epoch = m_scope.epoch();
    if (m_loadedEpoch == epoch || m_scope.isSealed())
        co_return;
    if (!m_load || m_loadEpoch != epoch) {
        m_loadEpoch = epoch;
        auto run = [](QPointer<ChatUnifiedIndex> self, int epoch) -> QCoro::Task<void> {
            std::exception_ptr failure;
            try {
                const QStringList ids = co_await self->m_disk->unifiedConversationIds();
                bool complete = true;
                for (const QString &id : ids) {
                    // Each open suspends, so the index may be destroyed or the epoch may move on
                    // in between; a round cut short does not count as loaded.
                    if (!self || self->m_scope.epoch() != epoch) {
                        complete = false;
                        break;
                    }
                    co_await self->m_open(id);
                }
                if (self && complete && self->m_scope.epoch() == epoch && !self->m_scope.isSealed())
                    self->m_loadedEpoch = epoch;
            } catch (...) {
                failure = std::current_exception();
            }
            if (self) {
                // A newer epoch may have put its own load here by now, which must stay.
                if (self->m_loadEpoch == epoch)
                    self->m_load.reset();
                self->notify();
            }
            if (failure)
                std::rethrow_exception(failure);
        };
        m_load = async::toFuture(run(this, epoch));
    }
    // Copied, because the load clears `m_load` when it ends while callers still wait on it.
    const async::Future<void> pending = *m_load;
    co_await pending;
}

QList<ChatUnifiedEntry> ChatUnifiedIndex::snapshot(const QList<ChatConvPtr> &held)
{
    QList<ChatUnifiedEntry> entries;
    for (const ChatConvPtr &conv : held) {
        if (isUnifiedChatKey(conv->lectureKey))
            entries.append({ conv->conversationId, phoneOnly(*conv), conv->record, conv->snapshot() });
    }
    return entries;
}

QStringList ChatUnifiedIndex::awaitingConfirm(const QList<ChatConvPtr> &held)
{
    QStringList ids;
    for (const ChatConvPtr &conv : held) {
        // `phoneOnly` must come before the read of `onServer`: it is false without a record.
        if (isUnifiedChatKey(conv->lectureKey) && !conv->rows.isEmpty() && phoneOnly(*conv) && conv->record->onServer)
            ids.append(conv->conversationId);
    }
    return ids;
}

void ChatUnifiedIndex::markSeen(int epoch, const QStringList &ids)
{
    // A list fetched under an earlier epoch must not confirm conversations of the present one.
    if (epoch != m_scope.epoch())
        return;
    for (const QString &id : ids)
        m_unconfirmed.remove(id);
}

void ChatUnifiedIndex::notify()
{
    if (m_notifyPending)
        return;
    m_notifyPending = true;
    async::postToNextTurn(async::guarded(unifiedIndexTag, [self = QPointer<ChatUnifiedIndex>(this)] {
        if (!self)
            return;
        // Lowered before the signal, so a change made by a receiver queues another notice.
        self->m_notifyPending = false;
        Q_EMIT self->changed();
    }));
}

void ChatUnifiedIndex::reset()
{
    m_load.reset();
    // Epochs start at 0 and only rise, so -1 matches none.
    m_loadedEpoch = -1;
    m_unconfirmed.clear();
}

// Not a pure read: it sets the mark. A conversation looked at before it reached the server still
// gives true afterwards, until `markSeen`; one first looked at when already there gives false.
bool ChatUnifiedIndex::phoneOnly(const ChatConvHolder &conv)
{
    if (!conv.record || conv.record->gone)
        return false;
    if (!conv.record->onServer) {
        m_unconfirmed.insert(conv.conversationId);
        return true;
    }
    return m_unconfirmed.contains(conv.conversationId);
}

} // namespace tavoni
