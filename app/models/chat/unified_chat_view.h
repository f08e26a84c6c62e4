#pragma once

#include "app/models/chat/chat_message.h"
#include "app/models/chat/chat_scope.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace tavoni {

struct UnifiedChatViewChange;

/// What one unified chat pane shows; the default is the view of a conversation that has none yet.
struct UnifiedChatView
{
    QList<ChatMessage> messages;
    bool isStreaming = false;
    /// The scope picked for the next question.
    std::optional<ChatScope> chosenScope;
    /// The last send was refused for missing consent to AI processing.
    bool aiConsentRequired = false;
    bool historyLoadError = false;
    /// Follow-up questions to offer.
    QStringList nextQuestions;
    /// The conversation no longer exists.
    bool gone = false;

    UnifiedChatView copyWith(const UnifiedChatViewChange &change) const;

    bool operator==(const UnifiedChatView &) const = default;
};

/// One change of a unified chat view; a field left none stays.
struct UnifiedChatViewChange
{
    std::optional<QList<ChatMessage>> messages;
    std::optional<bool> isStreaming;
    std::optional<ChatScope> chosenScope;
    std::optional<bool> aiConsentRequired;
    std::optional<bool> historyLoadError;
    std::optional<QStringList> nextQuestions;
    std::optional<bool> gone;
};

inline UnifiedChatView UnifiedChatView::copyWith(const UnifiedChatViewChange &change) const
{
    UnifiedChatView next = *this;
    next.messages = change.messages.value_or(messages);
    next.isStreaming = change.isStreaming.value_or(isStreaming);
    if (change.chosenScope)
        next.chosenScope = change.chosenScope;
    next.aiConsentRequired = change.aiConsentRequired.value_or(aiConsentRequired);
    next.historyLoadError = change.historyLoadError.value_or(historyLoadError);
    next.nextQuestions = change.nextQuestions.value_or(nextQuestions);
    next.gone = change.gone.value_or(gone);
    return next;
}

} // namespace tavoni
