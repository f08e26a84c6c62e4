/*
 * Checks the functions that turn chat messages into what the pane draws: row keys, the list of
 * bubbles and the opacity of the typing dots. Tests fill a ChatPaneSnapshot with messages from
 * oldest to newest and read the bubbles in the opposite order, so index 0 is the newest end. No
 * service or window takes part; a changed snapshot takes effect when the function is called again.
 */
#include "app/views/chat/pane/chat_pane_bubbles.h"
#include "app/views/chat/pane/chat_row_keys.h"
#include "app/views/chat/pane/typing_dots.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// Sets only role and content; ids, notes and generation keep their defaults until a test fills in
// the ones it is about. Content is read as UTF-8 because the tests pass Korean text.
ChatMessage message(const char *role, const char *text = "")
{
    ChatMessage m;
    m.role = QString::fromLatin1(role);
    m.content = QString::fromUtf8(text);
    return m;
}
ChatMessage withClient(ChatMessage m, const char *clientId)
{
    m.clientId = QString::fromLatin1(clientId);
    return m;
}

TEST(ChatRowKeys, EachRowIsKnownByItsFirstIdAndRepeatsAreCounted)
{
    ChatMessage serverAnswer = message("assistant", "a");
    serverAnswer.id = QStringLiteral("msg_9");
    ChatMessage historyAnswer = message("assistant", "b");
    historyAnswer.questionId = QStringLiteral("msg_7");
    // Has a client id and a server id. The client id wins, so a row keeps its key when the
    // server's id is added to it.
    ChatMessage both = withClient(message("user", "q"), "X");
    both.id = QStringLiteral("msg_1");

    // Three rows share the client id X, so the second and third get "#1" and "#2". The fifth row
    // has no id at all and falls back to its index from the oldest row, 4.
    const QList<ChatMessage> rows = { withClient(message("user", "q"), "X"), both, serverAnswer, historyAnswer,
        message("assistant"), withClient(message("user", "q"), "X") };
    EXPECT_EQ(chatRowKeys(rows),
        QStringList({ "user:X", "user:X#1", "assistant:msg_9", "assistant:msg_7", "pos:4", "user:X#2" }));
}

TEST(ChatPaneBubbles, AnAnswerDrawsItsTextOrWhatStandsInForIt)
{
    struct Case
    {
        const char *what;
        const char *content;
        std::optional<QString> note;
        ChatBubbleKind kind;
    };
    // With text the kind is answer, note or not. Without text the note decides: none gives typing,
    // and the last two cases differ only in the note's wording, which tells searching from a plain
    // note.
    const Case cases[] = {
        { "text", "답", std::nullopt, ChatBubbleKind::answer },
        { "text with a note", "답", QStringLiteral("답이 중간에 끊겼어요"), ChatBubbleKind::answer },
        { "nothing yet", "", std::nullopt, ChatBubbleKind::typing },
        { "searching", "", QStringLiteral("노트에서 찾는 중"), ChatBubbleKind::searching },
        { "only a note", "", QStringLiteral("보내지 못했어요"), ChatBubbleKind::note },
    };
    for (const Case &c : cases) {
        ChatMessage answer = message("assistant", c.content);
        answer.statusNote = c.note;
        ChatPaneSnapshot snapshot;
        snapshot.rows = { withClient(message("user", "질문"), "c1"), answer };
        const QList<ChatBubble> bubbles = chatPaneBubbles(snapshot);
        ASSERT_EQ(bubbles.size(), 2) << c.what;
        EXPECT_EQ(bubbles[0].kind, c.kind) << c.what;
        EXPECT_EQ(bubbles[0].statusNote, c.note.value_or(QString())) << c.what;
        EXPECT_EQ(bubbles[1].kind, ChatBubbleKind::question) << c.what;
    }
}

TEST(ChatPaneBubbles, RowsComeNewestFirstWithTheFollowUpsBelowTheLastOnlyWhileNothingStreams)
{
    ChatPaneSnapshot snapshot;
    snapshot.rows
        = { withClient(message("user", "1"), "a"), message("assistant", "2"), withClient(message("user", "3"), "b") };
    snapshot.nextQuestions = { QStringLiteral("다음은?") };
    snapshot.nextEnabled = true;

    QList<ChatBubble> bubbles = chatPaneBubbles(snapshot);
    // Three messages and one entry for the follow-up questions, which takes index 0 and moves the
    // newest message to index 1.
    ASSERT_EQ(bubbles.size(), 4);
    EXPECT_EQ(bubbles[0].key, kNextQuestionsKey);
    EXPECT_EQ(bubbles[0].nextQuestions, snapshot.nextQuestions);
    EXPECT_TRUE(bubbles[0].nextEnabled);
    EXPECT_EQ(bubbles[1].key, u"user:b");
    EXPECT_EQ(bubbles[3].key, u"user:a");

    snapshot.streaming = true;
    bubbles = chatPaneBubbles(snapshot);
    // nextQuestions is still filled; streaming alone removes the entry, and the last question
    // moves back to index 0.
    ASSERT_EQ(bubbles.size(), 3);
    EXPECT_EQ(bubbles[0].key, u"user:b");
}

TEST(ChatPaneBubbles, ResendIsLiveOnlyWhereTheRuleSays)
{
    ChatMessage failed = message("assistant");
    failed.statusNote = QStringLiteral("보내지 못했어요");
    failed.resendClientMessageId = QStringLiteral("c1");
    // A copy that differs only in the id to resend, so nothing but the canResend callback can tell
    // the two rows apart.
    ChatMessage other = failed;
    other.resendClientMessageId = QStringLiteral("c2");
    ChatPaneSnapshot snapshot;
    snapshot.rows = { failed, other };
    snapshot.canResend = [](const QString &clientId) { return clientId == u"c2"; };

    const QList<ChatBubble> bubbles = chatPaneBubbles(snapshot);
    // `other` was added last and so comes first here.
    EXPECT_TRUE(bubbles[0].canResend);
    EXPECT_EQ(bubbles[0].resendClientId, u"c2");
    EXPECT_FALSE(bubbles[1].canResend);
}

TEST(ChatPaneBubbles, AUnifiedChatMarksScopeChangesAndGivesFinishedAnswersTheirSources)
{
    ChatMessage first = withClient(message("user", "처음 질문"), "a");
    first.scope = ChatScope::all();
    ChatMessage inFolder = withClient(message("user", "폴더 질문"), "b");
    inFolder.scope = ChatScope::folder(QStringLiteral("f1"));
    ChatMessage done = message("assistant", "답");
    done.generation = ChatGeneration::Done;
    ChatSource source;
    source.lectureId = QStringLiteral("L1");
    done.sources = { source };
    ChatMessage growing = message("assistant", "쓰는 중");
    growing.generation = ChatGeneration::Streaming;

    ChatPaneSnapshot snapshot;
    snapshot.unified = true;
    // Reversed, these become growing at 0, inFolder at 1, done at 2 and first at 3.
    snapshot.rows = { first, done, inFolder, growing };
    snapshot.folderNames = { { QStringLiteral("f1"), QStringLiteral("생물") } };
    const QList<ChatBubble> bubbles = chatPaneBubbles(snapshot);

    ASSERT_EQ(bubbles.size(), 4);
    // The scope changes from all lectures to folder f1 at this question, and the divider takes the
    // folder's name from folderNames.
    EXPECT_EQ(bubbles[1].dividerText, u"생물에서 새로 물어요 · 앞 대화는 참고하지 않아요");
    EXPECT_EQ(bubbles[3].dividerText, QString()) << "the first scoped question starts no divider";
    EXPECT_FALSE(bubbles[0].showsFooter) << "an answer still growing";
    EXPECT_TRUE(bubbles[2].showsFooter);
    EXPECT_EQ(bubbles[2].sources.sources.size(), 1);
    EXPECT_TRUE(bubbles[2].canAskAgain);
    // Asking again uses the question that stands before the answer, not the latest one in the
    // chat.
    EXPECT_EQ(bubbles[2].askAgainQuestion, u"처음 질문");

    snapshot.unified = false;
    for (const ChatBubble &bubble : chatPaneBubbles(snapshot))
        EXPECT_TRUE(bubble.dividerText.isEmpty() && !bubble.showsFooter) << "lecture chats have neither";
}

TEST(TypingDots, EachDotRisesAndFallsInItsOwnWindow)
{
    struct Case
    {
        double cycle;
        int dot;
        double opacity;
    };
    // Dot 0 climbs from 0.3 to 1.0 by cycle 0.2 and is back at 0.3 by 0.4; halfway, at 0.1, it is
    // 0.3 + 0.7 / 2 = 0.65. Dots 1 and 2 peak at 0.4 and 0.6, so each runs 0.2 behind the one
    // before.
    const Case cases[] = {
        { 0.0, 0, 0.3 },
        { 0.1, 0, 0.65 },
        { 0.2, 0, 1.0 },
        { 0.3, 0, 0.65 },
        { 0.4, 0, 0.3 },
        { 0.9, 0, 0.3 },
        { 0.1, 1, 0.3 },
        { 0.4, 1, 1.0 },
        { 0.6, 2, 1.0 },
        { 0.8, 2, 0.3 },
    };
    for (const Case &c : cases)
        EXPECT_NEAR(typingDotOpacity(c.cycle, c.dot), c.opacity, 1e-9) << c.cycle << " dot " << c.dot;
}

} // namespace
} // namespace tavoni
