/*
 * Tells the unified chat key from lecture keys and picks the scope name for unreadable history
 * rows.
 */
#include "app/models/chat/chat_keys.h"

namespace tavoni {

bool isUnifiedChatKey(const QString &lectureKey)
{
    return lectureKey == kUnifiedChatKey;
}

QString chatHistoryDropScope(const QString &lectureKey, const QString &fallback)
{
    return isUnifiedChatKey(lectureKey) ? fallback : lectureKey;
}

} // namespace tavoni
