#pragma once

#include "app/services/chat/chat_conv_holder.h"
#include "app/services/chat/chat_disk.h"
#include "platform/async/future.h"
#include "platform/async/serial_chain.h"
#include "platform/async/timers.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

/// The chat store's way to the disk: every write, in the order the changes were made, on one chain, each behind the
/// gate of the epoch it was queued in. A failed write is logged and leaves memory as it is. Streamed text waits for
/// the flush timer, at most about a second; rows whose write failed and gone conversations whose drop failed are
/// written or dropped again at the next flush, not at once, so a disk that keeps failing is not hammered. UI thread
/// only.
class ChatWriteChain : public QObject
{
    Q_OBJECT

public:
    static constexpr time::Micros flushDelay = std::chrono::seconds(1);

    /// What the chain asks of the store it writes for.
    struct Hooks
    {
        /// The gate of a write queued now.
        std::function<ChatWriteGate()> gate;
        /// Whether the row is still one of a held conversation's (or legacy lecture's) rows.
        std::function<bool(const StoredRowPtr &)> stillHeld;
        /// While it says so, nothing is queued.
        std::function<bool()> sealed;
    };

    ChatWriteChain(std::shared_ptr<ChatDisk> disk, Hooks hooks);
    ~ChatWriteChain() override;

    /// An ungated task; its failure is logged with its kind in front.
    async::Future<void> enqueue(std::function<QCoro::Task<void>()> task);
    void writeRows(StoredRows rows);
    /// With the conversation's rows first when a merge write of it failed.
    void writeRecord(const ChatConvPtr &conv, ChatConvRecord record);
    /// The conversation off the disk and its gone record written; a failure lands in `failure` too.
    async::Future<void> drop(const ChatConvPtr &conv, ChatConvRecord gone, std::shared_ptr<std::exception_ptr> failure);
    void deleteRow(const StoredRowPtr &row);
    /// Ungated: rows nothing in memory holds any more.
    void deleteRows(QList<qint64> databaseIds);
    /// A server merge's rows, then its record, in one task; a failure makes the next record write rewrite every row.
    void writeMerge(const ChatConvPtr &conv, StoredRows rows, std::optional<ChatConvRecord> record);
    /// Legacy rows moved into a conversation: the dropped ones deleted, the adopted ones written.
    void replaceRows(QList<qint64> dropped, StoredRows adopted);
    void deleteLecture(QString lectureKey, std::shared_ptr<QHash<QString, int>> clearing);

    /// Written by the flush timer.
    void markDirty(const StoredRows &rows);
    /// No pending or repeated write of these rows.
    void forget(const StoredRows &rows);
    void forgetIf(const std::function<bool(const StoredRow &)> &predicate);
    void forgetUndropped(const QString &conversationId);
    /// Forgets every pending write and every one to repeat.
    void clear();
    /// Writes what waits now and completes once every queued task has run.
    QCoro::Task<void> flush();
    /// Completes once every task queued so far has run.
    async::Future<void> idle() const { return m_chain.idle(); }

private:
    void enqueueGated(std::function<QCoro::Task<void>(ChatWriteGate)> task);
    void flushDirty();
    void cancelFlushTimer();
    static QCoro::Task<void> rowWriteTask(
        std::shared_ptr<ChatDisk> disk, StoredRows rows, ChatWriteGate gate, QPointer<ChatWriteChain> self);
    static QCoro::Task<void> dropTask(std::shared_ptr<ChatDisk> disk, ChatConvPtr conv, ChatConvRecord gone,
        ChatWriteGate gate, std::shared_ptr<std::exception_ptr> failure, QPointer<ChatWriteChain> self);

    std::shared_ptr<ChatDisk> m_disk;
    Hooks m_hooks;
    async::SerialChain m_chain;
    StoredRows m_dirty;
    /// Rows whose write failed, and gone conversations whose drop failed.
    StoredRows m_unwritten;
    QHash<QString, ChatConvPtr> m_undropped;
    std::optional<async::Timers::Id> m_flushTimer;
};

} // namespace tavoni
