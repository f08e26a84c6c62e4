/*
 * Checks the controller behind the chat pane on fake chat services: drafts, sending, row updates,
 * welcome texts and the identity of the list. Typed text becomes a draft in the chat state under
 * the current thread's id, and rows set on the fake service come back as bubbles with the newest
 * first. Gates on the service hold a list load or a send half done, so tests can check the states
 * in between; settling lets each step arrive before it is read.
 */
#include "tests/app/views/chat/pane/study_chat_fixture.h"

namespace tavoni::test {
namespace {

class StudyChatControllerTest : public StudyChatTest
{
protected:
    /// A lecture chat whose thread the server's list decides: conversation "conv".
    void openDecided(const QList<ChatMessage> &rows = {})
    {
        // The list and the rows are in place before make(), so the pane's first load already finds
        // them.
        svc().serverList = serverNaming(QStringLiteral("conv"));
        if (!rows.isEmpty())
            svc().setRows(QStringLiteral("conv"), rows);
        make("lectureId: \"L1\"");
        settleAll();
        ASSERT_EQ(state().threadFor(kLecture).conversationId, QStringLiteral("conv"));
    }
};

TEST_F(StudyChatControllerTest, TextTypedWhileThePaneIsCoveredIsNotKeptAndTheDraftComesBackAfter)
{
    openDecided();
    type(QStringLiteral("초안"));
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("conv")), u"초안");

    router.pushPage(QStringLiteral("/settings"));
    ASSERT_TRUE(router.top() != nullptr);
    type(QStringLiteral("대화상자에 쓴 글"));
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("conv")), u"초안") << "what lies over the pane is not a draft";

    // Cleared so that the list below holds just what is written to the field on the way back: the
    // draft, once.
    written.clear();
    router.pop();
    settleAll();
    EXPECT_EQ(written, QStringList { QStringLiteral("초안") });
    EXPECT_EQ(controller->fieldText(), u"초안");
}

TEST_F(StudyChatControllerTest, ADraftStaysWithItsThreadAndTheDeciderHandsItOn)
{
    svc().serverList = serverNaming(QStringLiteral("conv"));
    svc().listGate.emplace();
    make("lectureId: \"L1\"");
    settleAll();
    type(QStringLiteral("먼저 쓴 글"));
    // No conversation id exists while the list is held back, so the draft waits under a key made
    // of "deciding:" and the lecture's id.
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("deciding:L1")), u"먼저 쓴 글");

    svc().listGate->setValue();
    settleAll();
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("conv")), u"먼저 쓴 글") << "a decided thread takes the text along";
    EXPECT_EQ(controller->fieldText(), u"먼저 쓴 글");
    // Later typing goes to the conversation's own key, so the move was not a single copy.
    type(QStringLiteral("먼저 쓴 글 더"));
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("conv")), u"먼저 쓴 글 더");
}

TEST_F(StudyChatControllerTest, ASendTakesTheTrimmedTextEmptiesTheFieldAndGoesToTheNewestRow)
{
    openDecided();
    // Keeps the send unfinished, so the emptied field and draft are seen before any reply from the
    // service.
    svc().sendGate.emplace();
    type(QStringLiteral("  세포란?  "));
    controller->send();
    settle();
    EXPECT_TRUE(svc().calls.contains(QStringLiteral("send conv 세포란?")));
    EXPECT_EQ(controller->fieldText(), QString());
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("conv")), QString());
    // The scroll is asked for on a frame, so the frame has to be pumped before `scrolls` is read.
    frames.pump();
    EXPECT_EQ(scrolls, QList<bool> { true });

    // While the answer is on its way the control is off: pressing it keeps the text.
    ChatMessage asked = question(QStringLiteral("세포란?"), ChatDelivery::Sending);
    asked.clientId = svc().lastClientId;
    ChatMessage waiting = answer(QString(), ChatGeneration::Waiting);
    waiting.clientId = svc().lastClientId;
    svc().setRows(QStringLiteral("conv"), { asked, waiting });
    svc().busy.insert(QStringLiteral("conv"));
    settle();
    EXPECT_FALSE(controller->sendEnabled());
    // The waiting answer is the newest row and has neither text nor note, so it is drawn as
    // typing.
    EXPECT_EQ(controller->rows().first().kind, ChatBubbleKind::typing);
    type(QStringLiteral("다음 질문"));
    controller->send();
    controller->sendSuggestion(QStringLiteral("제안"));
    settle();
    EXPECT_EQ(controller->fieldText(), u"다음 질문");
    // Still the one send from the start: neither the button nor the suggestion got through while
    // the conversation was busy.
    EXPECT_EQ(svc().calls.filter(QStringLiteral("send ")).size(), 1);

    svc().busy.clear();
    svc().sendGate->setValue();
    waiting.content = QStringLiteral("세포는 생물의 단위예요.");
    waiting.generation = ChatGeneration::Done;
    asked.delivery = ChatDelivery::Sent;
    svc().setRows(QStringLiteral("conv"), { asked, waiting });
    settleAll();
    EXPECT_TRUE(controller->sendEnabled());
}

TEST_F(StudyChatControllerTest, AResendOnADecidingThreadSendsNothing)
{
    svc().listGate.emplace();
    make("lectureId: \"L1\"");
    settleAll();
    controller->resend(QStringLiteral("c-질문"));
    controller->sendSuggestion(QStringLiteral("제안"));
    settle();
    // No conversation is decided yet, so both calls must end without reaching the service or
    // moving the list.
    EXPECT_TRUE(svc().calls.filter(QStringLiteral("send")).isEmpty());
    EXPECT_TRUE(scrolls.isEmpty());
    // Lets the held list load finish before the fixture is torn down.
    svc().listGate->setValue();
    settleAll();
}

TEST_F(StudyChatControllerTest, AStreamedTokenChangesOneRowOfALongChat)
{
    QList<ChatMessage> rows;
    // 250 turns of a question and an answer make the 500 rows expected below.
    for (int i = 0; i < 250; ++i) {
        rows.append(question(QStringLiteral("질문 %1").arg(i)));
        rows.append(answer(QStringLiteral("답 %1").arg(i)));
    }
    rows.last().generation = ChatGeneration::Streaming;
    openDecided(rows);
    QAbstractItemModel *model = controller->bubbles();
    ASSERT_EQ(model->rowCount(), 500);

    // The spies are set up after the first load, so they count the signals of the later updates
    // alone.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    rows.last().content += QStringLiteral(" 그리고 더");
    svc().setRows(QStringLiteral("conv"), rows);
    settle();

    EXPECT_EQ(resets.size() + inserted.size() + removed.size(), 0);
    ASSERT_EQ(changed.size(), 1);
    // The grown answer is last in `rows` but row 0 in the model. Both ends of the changed range
    // are row 0, so the other 499 rows are not touched.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 0);
    EXPECT_EQ(controller->rows().first().text, u"답 249 그리고 더");

    // A new turn comes in at the newest end; the rows above keep their delegates.
    rows.append(question(QStringLiteral("새 질문")));
    svc().setRows(QStringLiteral("conv"), rows);
    settle();
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first new row; 0 is the newest end.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
}

TEST_F(StudyChatControllerTest, TheWelcomeOffersTheLecturesQuestionsAndABookTheFixedOnes)
{
    suggestions = { QStringLiteral("감수 분열이란?"), QStringLiteral("핵심만 3줄로 압축해줘") };
    openDecided();
    EXPECT_EQ(controller->body(), ChatPaneBody::welcome);
    EXPECT_EQ(controller->suggestions(), suggestions);
    EXPECT_EQ(controller->welcomeMessage(), u"AI가 강의 내용을 바탕으로\n요약하거나 궁금한 점을 답변해 드려요.");
    EXPECT_EQ(controller->hint(), u"강의 내용에 대해 질문하기");

    // The flag alone switches the pane from the lecture's own questions to the fixed ones, with no
    // reload.
    controller->setIsBook(true);
    EXPECT_EQ(controller->suggestions(), fixedChatPrompts());
    EXPECT_EQ(controller->hint(), u"PDF 내용에 대해 질문하기");
}

TEST_F(StudyChatControllerTest, TheListStartsAgainWhenTheThreadChanges)
{
    openDecided({ question(QStringLiteral("질문")), answer(QStringLiteral("답")) });
    // The identity is the lecture's id and a number that goes up when another conversation takes
    // over, here from 0 to 1, so the view can tell a new list from new rows.
    EXPECT_EQ(controller->listIdentity(), u"L1#0");
    svc().setRows(QStringLiteral("other"), { question(QStringLiteral("다른 질문")) });
    async::spawn(chat().openConversation(kLecture, QStringLiteral("other")), QStringLiteral("[test] "));
    settleAll();
    ASSERT_EQ(state().threadFor(kLecture).conversationId, QStringLiteral("other"));
    EXPECT_EQ(controller->listIdentity(), u"L1#1");
    EXPECT_EQ(controller->rows().first().key, u"user:c-다른 질문");
}

} // namespace
} // namespace tavoni::test
