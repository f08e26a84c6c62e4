/*
 * Keeps the drafts in one hash and turns away empty texts wherever text comes in, so contains()
 * alone tells whether a key holds a draft.
 */
#include "app/providers/chat/chat_drafts.h"

namespace tavoni {

QString ChatDrafts::keyFor(const QString &lectureKey, const std::optional<QString> &threadConversationId)
{
    return threadConversationId.value_or(QStringLiteral("deciding:") + lectureKey);
}

void ChatDrafts::keep(const QString &key, const QString &text)
{
    if (text.isEmpty())
        m_texts.remove(key);
    else
        m_texts.insert(key, text);
}

bool ChatDrafts::restore(const QString &key, const QString &text)
{
    if (m_texts.contains(key) || text.isEmpty())
        return false;
    m_texts.insert(key, text);
    return true;
}

bool ChatDrafts::move(const QString &from, const QString &to)
{
    if (from == to || !m_texts.contains(from) || m_texts.contains(to))
        return false;
    // Taking the text clears `from`, so this comes after the check of the target; a refused move
    // leaves both drafts as they were.
    m_texts.insert(to, m_texts.take(from));
    return true;
}

void ChatDrafts::park(const QString &key, const QString &text)
{
    if (text.isEmpty())
        return;
    // Older text stays in front: parking "b" on a key that holds "a" gives "a", a line break, then
    // "b".
    const auto kept = m_texts.find(key);
    if (kept == m_texts.end())
        m_texts.insert(key, text);
    else
        *kept += u'\n' + text;
}

bool ChatDrafts::parkFrom(const QString &from, const QString &to)
{
    if (from == to || !m_texts.contains(from))
        return false;
    park(to, m_texts.take(from));
    return true;
}

} // namespace tavoni
