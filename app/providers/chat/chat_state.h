#pragma once

#include "app/models/chat/chat_message.h"
#include "app/models/chat/unified_chat_view.h"
#include "app/providers/chat/chat_thread.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

struct ChatStateChange;

/// What every chat screen reads: the bubbles, flags and thread of each lecture chat by lecture id, and the view of
/// each followed unified chat by conversation id. A value: a change makes a new state through `copyWith`, and Qt's
/// shared containers keep every field that did not change shared with the previous state.
class ChatState
{
    Q_GADGET
    QML_VALUE_TYPE(chatState)
    Q_PROPERTY(int draftEpoch READ draftEpochValue CONSTANT)

public:
    /// The lecture's thread; deciding without an id when none was set.
    Q_INVOKABLE tavoni::ChatThread threadFor(const QString &lectureId) const { return threadByTask.value(lectureId); }
    QList<ChatMessage> messagesFor(const QString &lectureId) const { return messagesByTask.value(lectureId); }
    Q_INVOKABLE bool isStreamingFor(const QString &lectureId) const { return streamingTasks.contains(lectureId); }
    Q_INVOKABLE bool hasHistoryLoadError(const QString &lectureId) const
    {
        return historyLoadErrorTasks.contains(lectureId);
    }
    Q_INVOKABLE QStringList nextQuestionsFor(const QString &lectureId) const
    {
        return nextQuestionsByTask.value(lectureId);
    }
    Q_INVOKABLE bool needsAiConsent(const QString &lectureId) const
    {
        return aiConsentRequiredTasks.contains(lectureId);
    }
    /// The followed unified chat's view; the empty view for one nobody follows.
    UnifiedChatView unifiedViewFor(const QString &conversationId) const { return unifiedViews.value(conversationId); }
    /// The lecture shows a new chat of this device that has no bubble yet.
    Q_INVOKABLE bool isDraft(const QString &lectureId) const;

    int draftEpochValue() const { return draftEpoch; }

    ChatState copyWith(const ChatStateChange &change) const;

    QHash<QString, QList<ChatMessage>> messagesByTask;
    /// A send waits for the thread decision, or a shown row is still open.
    QSet<QString> streamingTasks;
    QSet<QString> historyLoadErrorTasks;
    QHash<QString, QStringList> nextQuestionsByTask;
    /// The last send was refused for missing consent to AI processing.
    QSet<QString> aiConsentRequiredTasks;
    QHash<QString, UnifiedChatView> unifiedViews;
    QHash<QString, ChatThread> threadByTask;
    /// Moves on whenever the notifier itself changed a kept input text, so a field showing one reads it again.
    int draftEpoch = 0;
    /// Conversations started here as a new chat in this build; each send to one asks the server to make it.
    QSet<QString> newChats;

    friend bool operator==(const ChatState &, const ChatState &) = default;
};

/// One change of the chat state; a field left none stays.
struct ChatStateChange
{
    std::optional<QHash<QString, QList<ChatMessage>>> messagesByTask;
    std::optional<QSet<QString>> streamingTasks;
    std::optional<QSet<QString>> historyLoadErrorTasks;
    std::optional<QHash<QString, QStringList>> nextQuestionsByTask;
    std::optional<QSet<QString>> aiConsentRequiredTasks;
    std::optional<QHash<QString, UnifiedChatView>> unifiedViews;
    std::optional<QHash<QString, ChatThread>> threadByTask;
    std::optional<int> draftEpoch;
    std::optional<QSet<QString>> newChats;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::ChatState)
