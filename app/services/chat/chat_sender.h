#pragma once

#include "app/models/chat/chat_message.h"
#include "app/services/api/chat_event_stream.h"
#include "app/services/api/chat_stream_questions.h"
#include "app/services/chat/chat_send_result.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tavoni {

class ChatStore;

/// One question to send, or to send again.
struct ChatSendRequest
{
    QString clientId;
    /// The question's text; a resend takes the stored one.
    QString text;
    QString conversationId;
    /// The account epoch the caller read when its operation started.
    int epoch = 0;
    /// The sample lecture's earlier turns, which the server does not keep.
    std::optional<QList<ChatHistoryLine>> history;
    bool sample = false;
    QString lectureKey;
    bool newChat = false;
    std::optional<QString> noteContent;
    /// Told once the turn is in the store.
    std::function<void()> onAdded;
    /// Unified questions; a resend takes the stored one.
    std::optional<ChatScope> scope;
};

/// Asks one question over an answer stream and moves its turn along the turn grid as the events arrive: acceptance,
/// text pieces, done. Every send ends in one ChatSendResult. A turn that someone else took over meanwhile (a newer
/// attempt, a history merge that settled it, an account switch) is left alone: the stream is abandoned without a
/// write. UI thread only; must outlive its sends.
class ChatSender
{
public:
    using OpenStream = std::function<ChatEventStream(LectureChatQuestion)>;
    using OpenUnifiedStream = std::function<ChatEventStream(UnifiedChatQuestion)>;

    /// The longest wait for the next event before, and after, the server accepted the question. Only events count:
    /// comments and partial lines that keep the connection busy do not.
    static constexpr time::Micros waitBeforeAcceptance = std::chrono::seconds(60);
    static constexpr time::Micros waitAfterAcceptance = std::chrono::seconds(150);
    /// While tokens arrive, the answer's text is written at most once in this long (one frame); the end of the
    /// stream always writes it. Each write copies the text, so writing per token would cost the square of its size.
    static constexpr time::Micros shownTextInterval = std::chrono::milliseconds(33);
    /// The longest answer kept, in bytes of UTF-8; a stream that goes past it is treated as broken.
    static constexpr qsizetype maxAnswerBytes = qsizetype(2) * 1024 * 1024;

    ChatSender(ChatStore &store, OpenStream openStream, OpenUnifiedStream openUnifiedStream);

    /// Adds the turn (question sending, answer waiting) and runs its first attempt.
    QCoro::Task<ChatSendResult> send(ChatSendRequest request);
    /// Runs another attempt of a turn that was not sent or came back incomplete; ChatSendDropped for any other.
    QCoro::Task<ChatSendResult> resend(ChatSendRequest request);
    static bool canResend(const ChatMessage &question, const std::optional<ChatMessage> &answer);

    /// The reader of the stream open for a question, if one is.
    std::optional<ChatEventStream> liveReader(const QString &clientId) const;
    /// Cancels the question's open stream; its send then ends as the stream's end.
    void cancelReader(const QString &clientId);

private:
    struct Attempt;
    QCoro::Task<ChatSendResult> run(qint64 attempt, ChatSendRequest request, bool resend);
    QCoro::Task<bool> isLive(const Attempt &attempt);
    /// Writes the text so far into the answer; false when the attempt no longer owns its turn.
    QCoro::Task<bool> showText(const Attempt &attempt, QString text);
    QCoro::Task<ChatSendResult> finish(const Attempt &attempt, QString text, QVariantMap done);
    QCoro::Task<ChatSendResult> notSent(
        const Attempt &attempt, ChatNotSentReason reason, std::optional<ChatServerError> error);
    QCoro::Task<ChatSendResult> beforeAccept(const Attempt &attempt, ChatServerError error);
    void release(const Attempt &attempt);

    ChatStore &m_store;
    OpenStream m_openStream;
    OpenUnifiedStream m_openUnifiedStream;
    QHash<QString, ChatEventStream> m_live;
};

} // namespace tavoni
