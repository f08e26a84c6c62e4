#pragma once

#include "app/providers/chat/chat_cycle_state.h"
#include "app/providers/chat/chat_thread.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>

namespace tavoni {

class ChatNotifier;

/// Which conversation a lecture shows: the decision when its chat opens (a device's unsent question, the server's
/// newest chat, the rows from before conversations, or a new chat), and the one step that changes a lecture's
/// thread. Part of the notifier: it works on the notifier's build and state.
class ChatThreadDecision
{
public:
    explicit ChatThreadDecision(ChatNotifier &notifier);

    /// Joins the lecture's decision under way; true when it chose a thread.
    async::Future<bool> decide(const QString &lectureId);
    /// Moves the lecture to `thread`; a move that is not the user's carries the draft along.
    void view(const QString &lectureId, const ChatThread &thread, ThreadMove move, bool isNewChat = false,
        bool keepShowing = false);
    void viewNewChat(const QString &lectureId, ThreadMove move);
    /// False when the chat state ended meanwhile.
    QCoro::Task<bool> open(QString lectureId, QString conversationId);
    /// False while the notifier is closed.
    bool startNew(const QString &lectureId);

private:
    using CycleStatePtr = std::shared_ptr<ChatCycleState>;

    QCoro::Task<bool> runDecide(QString lectureId);
    QCoro::Task<void> viewFromList(
        QString lectureId, QString conversationId, ThreadMove move, bool keepShowing = false);

    ChatNotifier &m_n;
};

} // namespace tavoni
