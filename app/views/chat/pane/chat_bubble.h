#pragma once

#include "app/views/chat/unified/unified_answer_sources.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

namespace chat_bubble_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(ChatBubbleKind)
/// What one row of the chat list draws.
enum class ChatBubbleKind {
    question,
    answer, // an answer with text
    typing, // an answer without text yet: the three dots
    searching, // an answer without text while notes are searched
    note, // an answer without text that has only its status line
    nextQuestions, // the follow-up questions after the last row
    // QML reads only keys that start upper-case.
    Question = question,
    Answer = answer,
    Typing = typing,
    Searching = searching,
    Note = note,
    NextQuestions = nextQuestions
};
Q_ENUM_NS(ChatBubbleKind)
} // namespace chat_bubble_kind

using chat_bubble_kind::ChatBubbleKind;

/// One row of the chat list as the pane draws it.
struct ChatBubble
{
    Q_GADGET
    QML_VALUE_TYPE(chatBubble)
    Q_PROPERTY(QString key MEMBER key)
    // QML reads the kind as int: Qt 6.4's compiled bindings fail on a property typed with the enum itself.
    Q_PROPERTY(int kind READ kindValue)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool growing MEMBER growing)
    Q_PROPERTY(QString statusNote MEMBER statusNote)
    Q_PROPERTY(QString resendClientId MEMBER resendClientId)
    Q_PROPERTY(bool canResend MEMBER canResend)
    Q_PROPERTY(QString dividerText MEMBER dividerText)
    Q_PROPERTY(bool showsFooter MEMBER showsFooter)
    Q_PROPERTY(tavoni::UnifiedAnswerSources sources MEMBER sources)
    Q_PROPERTY(bool canAskAgain MEMBER canAskAgain)
    Q_PROPERTY(QString askAgainQuestion MEMBER askAgainQuestion)
    Q_PROPERTY(QStringList nextQuestions MEMBER nextQuestions)
    Q_PROPERTY(bool nextEnabled MEMBER nextEnabled)

public:
    QString key;
    ChatBubbleKind kind = ChatBubbleKind::question;
    QString text;
    /// The answer may still change.
    bool growing = false;
    /// The line under an answer; empty for none.
    QString statusNote;
    /// The question "다시 보내기" sends again; empty for none.
    QString resendClientId;
    bool canResend = false;
    /// Unified chats: the line above a question asked in another scope; empty for none.
    QString dividerText;
    /// Unified chats: a finished answer with text shows its sources below.
    bool showsFooter = false;
    UnifiedAnswerSources sources;
    /// Unified chats: a question precedes the answer, so it may be asked again elsewhere.
    bool canAskAgain = false;
    QString askAgainQuestion;
    QStringList nextQuestions;
    bool nextEnabled = false;

    int kindValue() const { return int(kind); }

    friend bool operator==(const ChatBubble &, const ChatBubble &) = default;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::ChatBubble)
