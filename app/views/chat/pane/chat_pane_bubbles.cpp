/*
 * Turns a snapshot of chat messages into the bubbles the list draws, without keeping state between
 * calls. Keys and scope breaks are worked out over the rows in their stored order, then the rows
 * are walked backwards to give the newest first. Each message yields one bubble, whose kind
 * decides which of the other fields are filled.
 */
#include "app/views/chat/pane/chat_pane_bubbles.h"

#include "app/providers/chat/unified_chat_rules.h"
#include "app/views/chat/pane/chat_row_keys.h"

namespace tavoni {

namespace {

ChatBubbleKind kindOf(const ChatMessage &row)
{
    if (row.isQuestion())
        return ChatBubbleKind::question;
    // Text wins over the status line: an answer that has both is an answer, with the note kept in
    // `statusNote`.
    if (!row.content.isEmpty())
        return ChatBubbleKind::answer;
    if (!row.statusNote)
        return ChatBubbleKind::typing;
    // The searching kind rests on an exact match with this text; any other note, even an empty
    // one, gives the plain note kind.
    return *row.statusNote == kSearchingNotesNote ? ChatBubbleKind::searching : ChatBubbleKind::note;
}

} // namespace

QString unifiedScopeDividerText(const QString &scopeLabel)
{
    return scopeLabel + QStringLiteral("에서 새로 물어요 · 앞 대화는 참고하지 않아요");
}

QList<ChatBubble> chatPaneBubbles(const ChatPaneSnapshot &snapshot)
{
    const QList<ChatMessage> &rows = snapshot.rows;
    const QStringList keys = chatRowKeys(rows);
    const QSet<int> breaks = snapshot.unified ? unifiedScopeBreaks(rows) : QSet<int>();

    QList<ChatBubble> bubbles;
    // One more than the messages, for the follow-up questions' row.
    bubbles.reserve(rows.size() + 1);
    if (!snapshot.nextQuestions.isEmpty() && !snapshot.streaming) {
        ChatBubble next;
        next.key = kNextQuestionsKey;
        next.kind = ChatBubbleKind::nextQuestions;
        next.nextQuestions = snapshot.nextQuestions;
        next.nextEnabled = snapshot.nextEnabled;
        bubbles.append(std::move(next));
    }
    // Rows question, answer with follow-ups come out as follow-ups, answer, question. `i` stays
    // the index in the stored order, which `keys`, `breaks` and `questionTextBefore` use.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const ChatMessage &row = rows.at(i);
        ChatBubble bubble;
        bubble.key = keys.at(i);
        bubble.kind = kindOf(row);
        bubble.text = row.content;
        if (!row.isQuestion()) {
            bubble.growing = row.mayGrow();
            bubble.statusNote = row.statusNote.value_or(QString());
            bubble.resendClientId = row.resendClientMessageId.value_or(QString());
            // An unset `canResend` function counts as no; the check before the call is needed
            // because calling an empty `std::function` throws.
            bubble.canResend
                = !bubble.resendClientId.isEmpty() && snapshot.canResend && snapshot.canResend(bubble.resendClientId);
        }
        if (snapshot.unified) {
            if (row.isQuestion() && row.scope && breaks.contains(int(i)))
                bubble.dividerText = unifiedScopeDividerText(unifiedScopeLabel(*row.scope, snapshot.folderNames));
            // An answer that may still grow gets no footer or sources yet; a later snapshot adds
            // them.
            if (bubble.kind == ChatBubbleKind::answer && !bubble.growing) {
                bubble.showsFooter = true;
                bubble.sources = UnifiedAnswerSources { row.sources, row.missingLectures };
                const std::optional<QString> question = questionTextBefore(rows, int(i));
                bubble.canAskAgain = question.has_value();
                bubble.askAgainQuestion = question.value_or(QString());
            }
        }
        bubbles.append(std::move(bubble));
    }
    return bubbles;
}

} // namespace tavoni
