/*
 * Turns the chat store's unified conversations into sorted list lines. read() is synchronous and
 * sees just what the store has in memory, so ensureLoaded has to complete first for the
 * conversations on disk to appear.
 */
#include "app/services/chat/local_unified_chats.h"

#include "app/core/text/ecma_text.h"
#include "app/services/chat/chat_store.h"

#include <algorithm>

namespace tavoni {

namespace {

constexpr qsizetype kTitleCodePoints = 40;

// Needs at least one row, as it takes the first and the last; read() skips entries without rows.
ChatConversation lineOf(const ChatStore::UnifiedEntry &entry)
{
    const QList<ChatMessage> &rows = entry.rows;
    const auto firstQuestion
        = std::find_if(rows.cbegin(), rows.cend(), [](const ChatMessage &row) { return row.isQuestion(); });
    ChatConversation line;
    line.id = entry.id;
    line.title = localUnifiedTitle(firstQuestion != rows.cend() ? firstQuestion->content : rows.first().content);
    line.updatedAt = rows.last().createdAt;
    line.messageCount = rows.size();
    line.kind = QStringLiteral("unified");
    line.scope = lastQuestionScope(rows);
    return line;
}

} // namespace

QString localUnifiedTitle(const QString &firstQuestion)
{
    // The pattern's white space, not Qt's: U+FEFF counts, U+0085 only at the ends.
    const QString squeezed = ecma::collapsedWhiteSpace(ecma::trimmed(firstQuestion));
    // Counted in code points, so an emoji made of two UTF-16 units counts once and the cut can't
    // split it. 40 stay as they are; 41 become 40 and the ellipsis.
    const QList<uint> codePoints = squeezed.toUcs4();
    if (codePoints.size() <= kTitleCodePoints)
        return squeezed;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), kTitleCodePoints)
        + QStringLiteral("…");
}

QCoro::Task<void> LocalUnifiedChats::ensureLoaded()
{
    return m_store.ensureUnifiedLoaded();
}

QList<LocalUnifiedLine> LocalUnifiedChats::read() const
{
    QList<LocalUnifiedLine> lines;
    for (const ChatStore::UnifiedEntry &entry : m_store.unifiedSnapshot()) {
        if ((entry.record && entry.record->gone) || entry.rows.isEmpty())
            continue;
        lines.append({ lineOf(entry), entry.phoneOnly });
    }
    // Stable, so lines with the same time keep the store's order and don't swap between reads.
    std::stable_sort(lines.begin(), lines.end(), [](const LocalUnifiedLine &a, const LocalUnifiedLine &b) {
        return a.conversation.updatedAt > b.conversation.updatedAt;
    });
    return lines;
}

QStringList LocalUnifiedChats::awaitingConfirm() const
{
    return m_store.unifiedAwaitingConfirm();
}

void LocalUnifiedChats::markSeen(int epoch, const QStringList &ids) const
{
    m_store.markUnifiedSeen(epoch, ids);
}

} // namespace tavoni
