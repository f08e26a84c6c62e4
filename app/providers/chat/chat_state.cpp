/*
 * Derives new chat states from old ones and tells whether a lecture shows an untouched new chat.
 * States are replaced, not edited, so a holder of the previous one keeps a consistent picture.
 */
#include "app/providers/chat/chat_state.h"

namespace tavoni {

bool ChatState::isDraft(const QString &lectureId) const
{
    const ChatThread thread = threadFor(lectureId);
    return thread.conversationId && newChats.contains(*thread.conversationId) && messagesFor(lectureId).isEmpty();
}

// An absent optional keeps the old field, while a present but empty container clears it. A field
// added to ChatState needs a line here to be changeable.
ChatState ChatState::copyWith(const ChatStateChange &change) const
{
    ChatState next = *this;
    if (change.messagesByTask)
        next.messagesByTask = *change.messagesByTask;
    if (change.streamingTasks)
        next.streamingTasks = *change.streamingTasks;
    if (change.historyLoadErrorTasks)
        next.historyLoadErrorTasks = *change.historyLoadErrorTasks;
    if (change.nextQuestionsByTask)
        next.nextQuestionsByTask = *change.nextQuestionsByTask;
    if (change.aiConsentRequiredTasks)
        next.aiConsentRequiredTasks = *change.aiConsentRequiredTasks;
    if (change.unifiedViews)
        next.unifiedViews = *change.unifiedViews;
    if (change.threadByTask)
        next.threadByTask = *change.threadByTask;
    next.draftEpoch = change.draftEpoch.value_or(draftEpoch);
    if (change.newChats)
        next.newChats = *change.newChats;
    return next;
}

} // namespace tavoni
