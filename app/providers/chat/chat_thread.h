#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace chat_thread_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(ChatThreadKind)

/// Whether a lecture's conversation has been chosen.
enum class ChatThreadKind {
    deciding, // not chosen yet; local rows may be previewed meanwhile
    conversation, // a chosen conversation, maybe a new chat the server does not know yet
};
Q_ENUM_NS(ChatThreadKind)

} // namespace chat_thread_kind

using chat_thread_kind::ChatThreadKind;

namespace thread_move {
Q_NAMESPACE
QML_NAMED_ELEMENT(ThreadMove)

/// Why a lecture's thread changed; it decides what happens to the kept input text and the pending status bubble.
enum class ThreadMove {
    user, // opened from a list or a new chat started: the old text stays with the old thread
    decided, // chosen by the app, or a send adopted the previewed conversation: the text follows
    gone, // the shown conversation vanished and a new chat took its place: the text follows
};
Q_ENUM_NS(ThreadMove)

} // namespace thread_move

using thread_move::ThreadMove;

/// Which conversation a lecture shows.
class ChatThread
{
    Q_GADGET
    QML_VALUE_TYPE(chatThread)
    // QML reads the kind as int: Qt 6.4's compiled bindings fail on a property typed with the enum itself.
    Q_PROPERTY(int kind READ kindValue CONSTANT)
    Q_PROPERTY(QString conversationId READ conversationIdText CONSTANT)

public:
    ChatThread() = default;
    static ChatThread deciding() { return {}; }
    static ChatThread conversation(QString conversationId)
    {
        ChatThread thread;
        thread.kind = ChatThreadKind::conversation;
        thread.conversationId = std::move(conversationId);
        return thread;
    }

    bool isDeciding() const { return kind == ChatThreadKind::deciding; }
    int kindValue() const { return int(kind); }
    QString conversationIdText() const { return conversationId.value_or(QString()); }

    ChatThreadKind kind = ChatThreadKind::deciding;
    std::optional<QString> conversationId;

    friend bool operator==(const ChatThread &, const ChatThread &) = default;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::ChatThread)
