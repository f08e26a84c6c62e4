/*
 * Reads a lecture's legacy rows on the first request, then hands out the same shared holder, and
 * sorts such rows into a conversation. Because get() waits for the disk, it compares the scope
 * before and after the wait. The static helpers touch no database; they only report the ids of the
 * rows that were let go.
 */
#include "app/services/chat/chat_legacy_rows.h"

#include "app/services/chat/chat_store_scope.h"

#include <utility>

namespace tavoni {

ChatLegacyRows::ChatLegacyRows(std::shared_ptr<ChatDisk> disk, const ChatStoreScope &scope)
    : m_disk(std::move(disk))
    , m_scope(scope)
{
}

QCoro::Task<ChatLegacyPtr> ChatLegacyRows::get(QString lectureKey)
{
    if (const ChatLegacyPtr held = m_legacy.value(lectureKey))
        co_return held;
    const int epoch = m_scope.epoch();
    auto holder = std::make_shared<ChatLegacyHolder>();
    holder->lectureKey = lectureKey;
    if (m_scope.isSealed())
        co_return holder;
    // Taken before the wait, so rows cleared during the read are not brought back.
    const quint64 clearsAtStart = m_scope.clears();
    StoredRows rows = co_await m_disk->loadLegacy(lectureKey);
    if (!m_scope.clearedSince(lectureKey, clearsAtStart))
        holder->rows = std::move(rows);
    // A holder from an earlier epoch goes to its caller but is not kept for the next one.
    if (epoch != m_scope.epoch() || m_scope.isSealed())
        co_return holder;
    // Two calls can read at once; the later one takes the holder already kept, so both share it.
    if (const ChatLegacyPtr stored = m_legacy.value(lectureKey))
        co_return stored;
    m_legacy.insert(lectureKey, holder);
    co_return holder;
}

bool ChatLegacyRows::holds(const StoredRowPtr &row) const
{
    const ChatLegacyPtr legacy = m_legacy.value(row->lectureKey);
    return legacy && legacy->rows.contains(row);
}

QList<qint64> ChatLegacyRows::empty(ChatLegacyHolder &legacy)
{
    QList<qint64> ids;
    for (const StoredRowPtr &row : std::as_const(legacy.rows)) {
        if (row->databaseId)
            ids.append(*row->databaseId);
    }
    legacy.rows.clear();
    return ids;
}

ChatLegacyRows::Adoption ChatLegacyRows::adoption(
    const ChatLegacyHolder &legacy, const QString &conversationId, const std::optional<QList<ChatMessage>> &serverRows)
{
    // Matches are removed from this copy: two equal local rows against one server row keep the
    // first and drop the second.
    QList<ChatMessage> unmatched = serverRows.value_or(QList<ChatMessage>());
    Adoption result;
    for (const StoredRowPtr &row : std::as_const(legacy.rows)) {
        // No server list keeps every row, whereas an empty list drops them all.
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
            result.adopted.append(makeStoredRow(legacy.lectureKey, conversationId, row->message, row->databaseId));
        else if (row->databaseId)
            result.dropped.append(*row->databaseId);
    }
    return result;
}

} // namespace tavoni
