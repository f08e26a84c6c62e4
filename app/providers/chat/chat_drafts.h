#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace tavoni {

/// The kept input texts of the chat screens, by draft key: a conversation id, "deciding:" and a lecture id while
/// that lecture's thread is being decided, or "deciding:@unified" for the parked text of unified chats. No key holds
/// an empty text. A text is never overwritten by a move or a restore: it only moves onto an empty key, and a parked
/// text is appended to what is there.
class ChatDrafts
{
public:
    /// The thread's conversation id, or "deciding:" and `lectureKey` while the thread has none.
    static QString keyFor(const QString &lectureKey, const std::optional<QString> &threadConversationId);

    QString textFor(const QString &key) const { return m_texts.value(key); }
    /// Keeps a non-empty text under the key; an empty one removes the key.
    void keep(const QString &key, const QString &text);
    /// Keeps the text only when the key holds none; true when it did.
    bool restore(const QString &key, const QString &text);
    /// Moves the text onto an empty key; false when the keys are equal, there is nothing to move or the target
    /// already holds text.
    bool move(const QString &from, const QString &to);
    /// Appends the text after a line break to what the key holds, or keeps it; an empty text changes nothing.
    void park(const QString &key, const QString &text);
    /// Parks the text of `from` under `to` and clears `from`; false when the keys are equal or `from` holds none.
    bool parkFrom(const QString &from, const QString &to);

    bool operator==(const ChatDrafts &) const = default;

private:
    QHash<QString, QString> m_texts;
};

} // namespace tavoni
