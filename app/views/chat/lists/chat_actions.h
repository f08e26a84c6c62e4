#pragma once

#include "app/models/chat/chat_conversation.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

class ChatNotifier;
class ScreenDialogs;

/// The actions of one listed conversation: pin or unpin, a new name, the move to the trash. Each runs through the
/// chat notifier, which sends it and brings the lists up to date, and its outcome is told on the asking screen.
/// Every step after a wait first checks that the screen is still there and ends quietly otherwise, so a flow may
/// be started detached.
class ChatActions
{
public:
    struct Parts
    {
        QPointer<ScreenDialogs> dialogs;
        /// The chat notifier as it is now; read again after every wait (null once the run is gone).
        std::function<ChatNotifier *()> chat;
    };

    static inline const QString deleteBlockedText = QStringLiteral("답을 받는 중에는 지울 수 없어요.");
    static constexpr int titleMaxLength = 100;

    /// The sheet of `conversation`'s actions, then the chosen one.
    static QCoro::Task<void> showSheet(Parts parts, ChatConversation conversation);
    /// Asks for a new name; a cancelled, blank or unchanged one sends nothing.
    static QCoro::Task<void> rename(Parts parts, ChatConversation conversation);
    /// Asks before moving the conversation to the trash.
    static QCoro::Task<void> moveToTrash(Parts parts, ChatConversation conversation);

private:
    using Operation = std::function<QCoro::Task<void>(ChatNotifier &)>;
    /// Waits for `operation` and tells its outcome: `successText` when given, else nothing on success; a refused
    /// delete as such; any other failure as `failureText` with the advice to try again later.
    static QCoro::Task<void> run(
        Parts parts, Operation operation, QString failureText, std::optional<QString> successText = std::nullopt);
};

} // namespace tavoni
