#pragma once

#include "app/providers/chat/chat_cycle_state.h"
#include "app/services/chat/chat_send_result.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>

namespace tavoni {

class ChatNotifier;

/// Sending a lecture's question: a conversation for the lecture first when its thread is still being decided, and
/// what the screen shows after the send (a notice, the text back in the field, the next questions, fresh lists).
/// Part of the notifier: it works on the notifier's build and state.
class ChatSendFlow
{
public:
    explicit ChatSendFlow(ChatNotifier &notifier);

    bool canSend(const QString &lectureId) const;
    /// Does nothing when `canSend` is false; completes once the send and its follow-up are done.
    QCoro::Task<void> send(QString lectureId, QString text);
    /// True when a send was made.
    QCoro::Task<bool> resend(QString lectureId, QString clientId);

private:
    using CycleStatePtr = std::shared_ptr<ChatCycleState>;

    void clearBeforeSend(const QString &lectureId);
    void afterSend(
        const QString &lectureId, const QString &conversationId, const QString &clientId, const ChatSendResult &result);

    ChatNotifier &m_n;
};

} // namespace tavoni
