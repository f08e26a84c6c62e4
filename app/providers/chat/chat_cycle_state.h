#pragma once

#include "app/models/chat/chat_message.h"
#include "app/providers/chat/chat_drafts.h"
#include "app/services/chat/chat_store.h"
#include "platform/async/timers.h"
#include "platform/time/instant.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace tavoni {

/// The local rows a lecture shows while its thread is still being decided: a conversation of this device, or the
/// lecture's rows from before conversations (no id).
struct ChatPreview
{
    std::optional<QString> conversationId;
};

/// A status bubble shown after a lecture's rows.
struct ChatPendingStatus
{
    time::Instant at;
    QString text;
};

/// One open unified conversation.
struct UnifiedConv
{
    std::unique_ptr<ChatRowsWatch> sub;
    /// Moved on by every close and every new subscription; a snapshot counts only with the current one.
    int generation = 0;
    QList<ChatMessage> rows;
    /// The last history pull could not reach the server.
    bool unreachable = false;

    void close()
    {
        ++generation;
        sub.reset();
    }
};

/// What one build of the chat state keeps; a rebuild starts from a fresh one, and a late step of an earlier build
/// finds that the state it holds is no longer the notifier's.
struct ChatCycleState
{
    QList<QMetaObject::Connection> eventConnections;
    std::map<QString, std::unique_ptr<ChatRowsWatch>> rowSubs;
    /// Moved on by every cancel and every new subscription of a lecture; a snapshot counts only with the current one.
    QHash<QString, int> rowGens;
    /// The store rows each lecture shows, before they become bubbles.
    QHash<QString, QList<ChatMessage>> shownRows;
    QHash<QString, ChatPreview> previews;
    QSet<QString> decideFailed;
    QSet<QString> syncUnreachable;
    /// Raised by every thread change; a decision started under another number no longer counts.
    QHash<QString, int> threadGens;
    QSet<QString> waitingSends;
    QHash<QString, ChatPendingStatus> pendingStatus;
    /// The status texts of questions that were not sent, by client id.
    QHash<QString, QString> notices;
    /// Conversations found gone in this build.
    QSet<QString> hiddenIds;
    /// "<lecture>|<gone conversation>" -> the new chat that replaced it.
    QHash<QString, QString> goneReplacements;
    QSet<QString> sampleLoaded;
    std::map<QString, std::shared_ptr<UnifiedConv>> unifiedConvs;
    ChatDrafts drafts;
    std::optional<time::Micros> lastResume;
    std::optional<async::Timers::Id> resumeTimer;

    /// Ends the build's subscriptions and timer.
    void close();
};

} // namespace tavoni
