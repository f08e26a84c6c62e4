#pragma once

#include "app/models/chat/chat_conversation.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QStringList>

namespace tavoni {

class ChatStore;

/// One unified chat as this device holds it.
struct LocalUnifiedLine
{
    ChatConversation conversation;
    /// No server list has shown it yet, so the lists add it to a server list that lacks it.
    bool phoneOnly = false;

    bool operator==(const LocalUnifiedLine &) const = default;
};

/// The unified chats this device holds, for the lists when the server's list cannot be had, for chats started here
/// that no server list shows yet, and for those the server accepted but its last list left out. Keeps no state: it
/// reads the chat store, whose `unifiedChanged` tells when the lines change.
class LocalUnifiedChats
{
public:
    explicit LocalUnifiedChats(ChatStore &store)
        : m_store(store)
    {
    }

    /// Every unified conversation on disk in memory, once per account.
    QCoro::Task<void> ensureLoaded();
    /// Newest first; gone and empty conversations are left out.
    QList<LocalUnifiedLine> read() const;
    QStringList awaitingConfirm() const;
    /// These ids were in a server list asked for in the account epoch `epoch` of the store.
    void markSeen(int epoch, const QStringList &ids) const;
    ChatStore &store() const { return m_store; }

private:
    ChatStore &m_store;
};

/// A unified chat's title from its first question: blanks squeezed to single spaces, cut at 40 code points with
/// "…" after the cut.
QString localUnifiedTitle(const QString &firstQuestion);

} // namespace tavoni
