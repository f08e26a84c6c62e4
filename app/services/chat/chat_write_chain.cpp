/*
 * Puts chat changes on one serial chain of disk tasks, so they reach the disk in the order they
 * were asked for. Gated tasks carry the gate taken when they were queued and ask it when they run.
 * Streamed rows collect in m_dirty, failed row writes in m_unwritten and failed drops in
 * m_undropped; flushDirty empties all three back onto the chain. The tasks own what they use
 * through their parameters and reach the chain object only through a QPointer, because it may be
 * gone before they run.
 */
#include "app/services/chat/chat_write_chain.h"

#include "app/core/exception_type_name.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"

#include <stdexcept>
#include <utility>

namespace tavoni {

namespace {

// Row content never goes into the log: the chain adds only the failure's kind and message.
const QString kWriteFailure = QStringLiteral("채팅 저장소 디스크 쓰기 실패(메모리는 그대로): ");
const QString chatWritesTag = QStringLiteral("[Chat] ");

// Compares pointers, not content: two rows with equal text are still two rows.
bool hasRow(const StoredRows &rows, const StoredRowPtr &row)
{
    return rows.contains(row);
}

// The disk tasks take everything as parameters, so nothing they use lives in a closure that may go first.

QCoro::Task<void> withFailureKind(std::function<QCoro::Task<void>()> task)
{
    // Whatever the task threw leaves here as a std::runtime_error, so a later handler can't catch
    // it by its original type.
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
    // The id is read when the task runs, so a row whose first write was still queued ahead has its
    // id by now. A row without one was never written and needs no delete.
    if (!gate() || !row->databaseId)
        co_return;
    QList<qint64> ids;
    ids.append(*row->databaseId);
    co_await disk->deleteRows(ids);
}

QCoro::Task<void> replaceRowsTask(
    std::shared_ptr<ChatDisk> disk, QList<qint64> dropped, StoredRows adopted, ChatWriteGate gate)
{
    // A delete that throws skips the write of the adopted rows.
    co_await disk->deleteRows(dropped);
    co_await disk->putRows(adopted, gate);
}

QCoro::Task<void> putRecordTask(
    std::shared_ptr<ChatDisk> disk, ChatConvPtr conv, ChatConvRecord record, ChatWriteGate gate)
{
    if (!gate())
        co_return;
    // The record must not reach the disk ahead of the rows a failed merge left behind, so the rows
    // the conversation holds at this moment go first.
    if (conv->rewrite)
        co_await disk->putRows(conv->rows, gate);
    co_await disk->putRecord(record, gate);
    // Cleared only after both writes returned; a throw in either keeps the flag for the next
    // record write.
    conv->rewrite = false;
}

QCoro::Task<void> mergeWriteTask(std::shared_ptr<ChatDisk> disk, ChatConvPtr conv, StoredRows rows,
    std::optional<ChatConvRecord> record, ChatWriteGate gate)
{
    // Rows go before the record, so a throw in the rows skips the record. A failure of either half
    // sets `rewrite`, which makes the next putRecordTask write every row again.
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

QCoro::Task<void> deleteLectureTask(
    std::shared_ptr<ChatDisk> disk, QString lectureKey, std::shared_ptr<QHash<QString, int>> clearing)
{
    // Counts down the clears of this lecture still to run. With two queued, the first takes 2 to 1
    // and keeps the entry; the second reaches 0 and removes it.
    const auto ran = [&] {
        if (--(*clearing)[lectureKey] <= 0)
            clearing->remove(lectureKey);
    };
    try {
        co_await disk->deleteLecture(lectureKey);
    } catch (...) {
        // A failed delete counts as run too, otherwise the lecture's entry would stay in the hash.
        ran();
        throw;
    }
    ran();
}

} // namespace

ChatWriteChain::ChatWriteChain(std::shared_ptr<ChatDisk> disk, Hooks hooks)
    : m_disk(std::move(disk))
    , m_hooks(std::move(hooks))
{
}

ChatWriteChain::~ChatWriteChain()
{
    cancelFlushTimer();
}

async::Future<void> ChatWriteChain::enqueue(std::function<QCoro::Task<void>()> task)
{
    // The future is ready at once, so for the caller a sealed store looks like a finished write,
    // though nothing was queued.
    if (m_hooks.sealed())
        return async::Future<void>::ready();
    // withFailureKind gets its own copy of the task as a coroutine parameter, so the task lives on
    // even if this closure is destroyed first.
    return m_chain.enqueue([task = std::move(task)] { return withFailureKind(task); }, kWriteFailure);
}

void ChatWriteChain::enqueueGated(std::function<QCoro::Task<void>(ChatWriteGate)> task)
{
    // The gate is fetched here, at queueing time. Fetched inside the task it would belong to the
    // epoch of the run, and a late write could land in another account's data.
    enqueue([task = std::move(task), gate = m_hooks.gate()] { return task(gate); });
}

void ChatWriteChain::writeRows(StoredRows rows)
{
    if (rows.isEmpty())
        return;
    enqueueGated([disk = m_disk, rows = std::move(rows), self = QPointer<ChatWriteChain>(this)](
                     ChatWriteGate gate) { return rowWriteTask(disk, rows, gate, self); });
}

QCoro::Task<void> ChatWriteChain::rowWriteTask(
    std::shared_ptr<ChatDisk> disk, StoredRows rows, ChatWriteGate gate, QPointer<ChatWriteChain> self)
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
        // Only rows the store still holds are kept, so a row removed in the meantime isn't written
        // back. A row that failed in two writes is listed once.
        for (const StoredRowPtr &row : std::as_const(rows)) {
            if (self->m_hooks.stillHeld(row) && !hasRow(self->m_unwritten, row))
                self->m_unwritten.append(row);
        }
    }
    // Thrown on so that the chain logs it.
    std::rethrow_exception(failure);
}

void ChatWriteChain::writeRecord(const ChatConvPtr &conv, ChatConvRecord record)
{
    enqueueGated([disk = m_disk, conv, record = std::move(record)](
                     ChatWriteGate gate) { return putRecordTask(disk, conv, record, gate); });
}

// `failure` must point to an empty exception_ptr: dropTask takes one already set for its own
// failure. The caller can read it once the returned future completes.
async::Future<void> ChatWriteChain::drop(
    const ChatConvPtr &conv, ChatConvRecord gone, std::shared_ptr<std::exception_ptr> failure)
{
    return enqueue(
        [disk = m_disk, conv, gone = std::move(gone), gate = m_hooks.gate(), failure,
            self = QPointer<ChatWriteChain>(this)] { return dropTask(disk, conv, gone, gate, failure, self); });
}

QCoro::Task<void> ChatWriteChain::dropTask(std::shared_ptr<ChatDisk> disk, ChatConvPtr conv, ChatConvRecord gone,
    ChatWriteGate gate, std::shared_ptr<std::exception_ptr> failure, QPointer<ChatWriteChain> self)
{
    try {
        // The rows go first; if that throws, the gone record isn't written and the whole drop is
        // repeated at the next flush.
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

void ChatWriteChain::deleteRow(const StoredRowPtr &row)
{
    enqueueGated([disk = m_disk, row](ChatWriteGate gate) { return deleteRowTask(disk, row, gate); });
}

void ChatWriteChain::deleteRows(QList<qint64> databaseIds)
{
    enqueue([disk = m_disk, ids = std::move(databaseIds)] { return disk->deleteRows(ids); });
}

void ChatWriteChain::writeMerge(const ChatConvPtr &conv, StoredRows rows, std::optional<ChatConvRecord> record)
{
    enqueueGated([disk = m_disk, conv, rows = std::move(rows), record = std::move(record)](
                     ChatWriteGate gate) { return mergeWriteTask(disk, conv, rows, record, gate); });
}

void ChatWriteChain::replaceRows(QList<qint64> dropped, StoredRows adopted)
{
    enqueueGated([disk = m_disk, dropped = std::move(dropped), adopted = std::move(adopted)](
                     ChatWriteGate gate) { return replaceRowsTask(disk, dropped, adopted, gate); });
}

void ChatWriteChain::deleteLecture(QString lectureKey, std::shared_ptr<QHash<QString, int>> clearing)
{
    enqueue([disk = m_disk, lectureKey = std::move(lectureKey), clearing = std::move(clearing)] {
        return deleteLectureTask(disk, lectureKey, clearing);
    });
}

// Rows are kept by pointer, so the flush writes the text they hold by then, and a row marked ten
// times is written once.
void ChatWriteChain::markDirty(const StoredRows &rows)
{
    for (const StoredRowPtr &row : rows) {
        if (!hasRow(m_dirty, row))
            m_dirty.append(row);
    }
    // A running timer isn't restarted, since steady streaming would push the write back forever.
    // Marks at 0, 0.4 and 0.9 s all go out at about 1 s.
    if (m_flushTimer)
        return;
    m_flushTimer
        = async::timers().start(flushDelay, async::guarded(chatWritesTag, [self = QPointer<ChatWriteChain>(this)] {
              if (!self)
                  return;
              // Reset first, so the next markDirty starts a new timer.
              self->m_flushTimer.reset();
              self->flushDirty();
          }));
}

// Reaches only the waiting lists; writes already on the chain still run.
void ChatWriteChain::forget(const StoredRows &rows)
{
    m_dirty.removeIf([&](const StoredRowPtr &row) { return hasRow(rows, row); });
    m_unwritten.removeIf([&](const StoredRowPtr &row) { return hasRow(rows, row); });
}

void ChatWriteChain::forgetIf(const std::function<bool(const StoredRow &)> &predicate)
{
    m_dirty.removeIf([&](const StoredRowPtr &row) { return predicate(*row); });
    m_unwritten.removeIf([&](const StoredRowPtr &row) { return predicate(*row); });
}

void ChatWriteChain::forgetUndropped(const QString &conversationId)
{
    m_undropped.remove(conversationId);
}

void ChatWriteChain::clear()
{
    cancelFlushTimer();
    m_dirty.clear();
    m_unwritten.clear();
    m_undropped.clear();
}

QCoro::Task<void> ChatWriteChain::flush()
{
    cancelFlushTimer();
    if (!m_dirty.isEmpty() || !m_unwritten.isEmpty() || !m_undropped.isEmpty())
        flushDirty();
    // Completion means the tasks ran, not that they succeeded: rows that failed again are back in
    // m_unwritten.
    co_await m_chain.idle();
}

void ChatWriteChain::flushDirty()
{
    // The lists are emptied before anything is queued, so a new failure lands in a fresh one.
    // Unwritten A, B and dirty B, C become one write of A, B, C.
    StoredRows dirty = std::exchange(m_unwritten, {});
    for (const StoredRowPtr &row : std::exchange(m_dirty, {})) {
        if (!hasRow(dirty, row))
            dirty.append(row);
    }
    writeRows(std::move(dirty));
    for (const ChatConvPtr &conv : std::exchange(m_undropped, {})) {
        // A conversation that is no longer gone must keep its rows, so its old drop isn't
        // repeated. Nobody reads the new exception_ptr; dropTask itself lists a repeated failure
        // again.
        if (conv->isGone())
            drop(conv, *conv->record, std::make_shared<std::exception_ptr>());
    }
}

void ChatWriteChain::cancelFlushTimer()
{
    if (m_flushTimer)
        async::timers().cancel(*std::exchange(m_flushTimer, std::nullopt));
}

} // namespace tavoni
