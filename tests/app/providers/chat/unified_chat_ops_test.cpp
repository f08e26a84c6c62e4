/*
 * Checks the chats that are followed by conversation id and ask about a chosen scope: when a
 * question may be sent, which scope it takes, and what becomes of its text. A typical test follows
 * a conversation, sets the rows or send results of the fake service, spawns a send and settles
 * before reading the state. Text that loses its chat moves to a shared parking draft, from which a
 * new chat with an empty input takes it. A view is dropped once nobody follows it, so tests end by
 * calling the function that follow() returned.
 */
#include "app/providers/chat/unified_chat_scope.h"
#include "tests/app/providers/chat/chat_notifier_fixture.h"

namespace tavoni::test {
namespace {

// The expected call texts, such as "sync u1", spell this id out, so they change with it.
const QString kConv = QStringLiteral("u1");

class UnifiedChatOpsTest : public ChatNotifierTest
{
protected:
    UnifiedChatOps &ops() { return chat().unified(); }
    // The clientId is what canResend() and resend() are given to name a question; the scope serves
    // a later send that has no chosen one.
    static ChatMessage scopedQuestion(const QString &text, const ChatScope &scope, const QString &clientId)
    {
        ChatMessage q = question(text);
        q.scope = scope;
        q.clientId = clientId;
        return q;
    }
    /// A new unified chat on screen.
    std::function<void()> showNew(const QString &id, const std::optional<ChatScope> &scope = ChatScope::all())
    {
        auto unfollow = ops().follow(id);
        ops().openNew(id, scope);
        settle();
        return unfollow;
    }
};

TEST(UnifiedChatScopeTest, SendableScopesAndTheScopeOfANewChatFromTheSidebar)
{
    // Empty means the folder list has not loaded, which differs from a loaded list that lacks the
    // folder: "f2" may be sent with unknown but not with known.
    const KnownFolderIds unknown;
    const KnownFolderIds known = QSet<QString> { QStringLiteral("f1") };
    EXPECT_EQ(sendableScope(std::nullopt, known), std::nullopt);
    EXPECT_EQ(sendableScope(ChatScope::all(), known), ChatScope::all());
    // A folder scope without an id is refused even while the list is unknown.
    EXPECT_EQ(sendableScope(ChatScope::folder(std::nullopt), unknown), std::nullopt);
    EXPECT_EQ(sendableScope(ChatScope::folder(QStringLiteral("f1")), known), ChatScope::folder(QStringLiteral("f1")));
    EXPECT_EQ(sendableScope(ChatScope::folder(QStringLiteral("f2")), known), std::nullopt);
    EXPECT_EQ(sendableScope(ChatScope::folder(QStringLiteral("f2")), unknown), ChatScope::folder(QStringLiteral("f2")))
        << "a folder list not loaded yet refuses nothing";

    const QString name = QStringLiteral("물리");
    EXPECT_EQ(initialUnifiedScope(QStringLiteral("all"), name, known), ChatScope::all());
    // "trash" is not a folder to ask about, so it gives the whole scope, as does "f9" when the
    // loaded list has no such folder.
    EXPECT_EQ(initialUnifiedScope(QStringLiteral("trash"), name, known), ChatScope::all());
    EXPECT_EQ(initialUnifiedScope(QStringLiteral("f1"), name, known), ChatScope::folder(QStringLiteral("f1"), name));
    EXPECT_EQ(initialUnifiedScope(QStringLiteral("f9"), name, known), ChatScope::all());
    EXPECT_EQ(initialUnifiedScope(QStringLiteral("f9"), name, unknown), ChatScope::folder(QStringLiteral("f9"), name));
}

TEST_F(UnifiedChatOpsTest, FollowingAgainInTheSameTurnKeepsTheViewAndLeavingDropsIt)
{
    svc().setRows(kConv, { question(QStringLiteral("q")) });
    auto first = ops().follow(kConv);
    settle();
    ASSERT_EQ(state().unifiedViewFor(kConv).messages.size(), 1);

    // No settle() between leaving and following again: the drop waits for a later turn and by then
    // finds the conversation followed once more.
    first();
    auto again = ops().follow(kConv);
    settle();
    EXPECT_EQ(svc().liveWatches(kConv), 1);
    EXPECT_EQ(svc().watchesMade.value(kConv), 1) << "the subscription was kept, not made again";
    EXPECT_TRUE(state().unifiedViews.contains(kConv));

    again();
    settle();
    EXPECT_EQ(svc().liveWatches(kConv), 0);
    EXPECT_FALSE(state().unifiedViews.contains(kConv));
}

TEST_F(UnifiedChatOpsTest, TextLeftInAnEmptyNewChatWaitsForTheNextNewChat)
{
    auto leave = showNew(QStringLiteral("n1"));
    chat().keepDraftText(QStringLiteral("n1"), QStringLiteral("쓰던 질문"));
    leave();
    settle();
    EXPECT_EQ(chat().draftTextFor(UnifiedChatOps::parkingDraftKey), QStringLiteral("쓰던 질문"));

    auto next = showNew(QStringLiteral("n2"));
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("n2")), QStringLiteral("쓰던 질문"));
    EXPECT_TRUE(chat().draftTextFor(UnifiedChatOps::parkingDraftKey).isEmpty());

    // A gone new chat keeps nothing for the next one.
    Q_EMIT svc().conversationGone(QStringLiteral("n2"));
    ASSERT_TRUE(state().unifiedViewFor(QStringLiteral("n2")).gone);
    // The same kind of leave parked the text of "n1" above; after conversationGone it must park
    // nothing.
    next();
    settle();
    EXPECT_TRUE(chat().draftTextFor(UnifiedChatOps::parkingDraftKey).isEmpty());
}

TEST_F(UnifiedChatOpsTest, WithoutASendableScopeNothingCanBeSent)
{
    // A loaded list, since an unknown one would let "gone-folder" through below.
    folders.known = QSet<QString> { QStringLiteral("f1") };
    auto unfollow = showNew(kConv, std::nullopt);
    EXPECT_FALSE(ops().canSend(kConv));
    // Called in spite of canSend(), to show that send() itself refuses and does not reach the
    // service.
    async::spawn(ops().send(kConv, QStringLiteral("질문")), QStringLiteral("[test] "));
    settle();
    EXPECT_TRUE(svc().calls.filter(QStringLiteral("send")).isEmpty());

    ops().setScope(kConv, ChatScope::folder(QStringLiteral("gone-folder")));
    EXPECT_FALSE(ops().canSend(kConv));
    ops().setScope(kConv, ChatScope::folder(QStringLiteral("f1")));
    EXPECT_TRUE(ops().canSend(kConv));
    unfollow();
}

TEST_F(UnifiedChatOpsTest, ASendWithoutAChosenScopeTakesTheNewestQuestionsScope)
{
    // Rows run from oldest to newest: "b" is last, so its whole scope is taken and not folder "f1"
    // of "a".
    svc().setRows(kConv,
        { scopedQuestion(QStringLiteral("a"), ChatScope::folder(QStringLiteral("f1")), QStringLiteral("c1")),
            scopedQuestion(QStringLiteral("b"), ChatScope::all(), QStringLiteral("c2")) });
    auto unfollow = ops().follow(kConv);
    settle();
    async::spawn(ops().send(kConv, QStringLiteral("질문")), QStringLiteral("[test] "));
    settle();
    EXPECT_TRUE(svc().calls.contains(QStringLiteral("send u1 질문")));
    EXPECT_EQ(svc().lastScope, ChatScope::all());
    unfollow();
}

TEST_F(UnifiedChatOpsTest, AQuestionWhoseSendFailsIsKeptForItsInput)
{
    // The earlier question gives the send its scope; with no scope the service would not be called
    // and could not fail.
    svc().setRows(kConv, { scopedQuestion(QStringLiteral("a"), ChatScope::all(), QStringLiteral("c1")) });
    auto unfollow = ops().follow(kConv);
    settle();
    svc().failSends = true;

    async::spawn(ops().send(kConv, QStringLiteral("질문")), QStringLiteral("[test] "));
    settle();

    // The fake records the call before it throws, so this shows the send got as far as the
    // service.
    EXPECT_TRUE(svc().calls.contains(QStringLiteral("send u1 질문")));
    EXPECT_EQ(chat().draftTextFor(kConv), QStringLiteral("질문"));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    unfollow();
}

TEST_F(UnifiedChatOpsTest, AQuestionAboutAFolderTheLoadedListLacksCannotBeResent)
{
    svc().setRows(
        kConv, { scopedQuestion(QStringLiteral("a"), ChatScope::folder(QStringLiteral("f1")), QStringLiteral("c1")) });
    auto unfollow = ops().follow(kConv);
    settle();
    EXPECT_TRUE(ops().canResend(kConv, QStringLiteral("c1"))) << "the folder list has not loaded";
    folders.known = QSet<QString> { QStringLiteral("f2") };
    EXPECT_FALSE(ops().canResend(kConv, QStringLiteral("c1")));
    // resend() refuses by itself too, without relying on the caller to ask canResend() first.
    EXPECT_FALSE(await(ops().resend(kConv, QStringLiteral("c1"))));
    EXPECT_FALSE(ops().canResend(kConv, QStringLiteral("nope")));
    unfollow();
}

TEST_F(UnifiedChatOpsTest, TwoQuestionsOfGoneConversationsJoinInOneParkedText)
{
    auto unfollow = ops().follow(kConv);
    ops().setScope(kConv, ChatScope::all());
    // The fake hands these out in order, one per send, and each carries back the question to keep.
    svc().sendResults = { ChatSendConversationGone { QStringLiteral("첫 질문") },
        ChatSendConversationGone { QStringLiteral("둘째 질문") } };
    async::spawn(ops().send(kConv, QStringLiteral("첫 질문")), QStringLiteral("[test] "));
    settle();
    async::spawn(ops().send(kConv, QStringLiteral("둘째 질문")), QStringLiteral("[test] "));
    settle();
    EXPECT_EQ(chat().draftTextFor(UnifiedChatOps::parkingDraftKey), QStringLiteral("첫 질문\n둘째 질문"));

    // The next new chat takes it; once its input is empty again, it also claims the next parked question.
    auto fresh = showNew(QStringLiteral("n1"));
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("n1")), QStringLiteral("첫 질문\n둘째 질문"));
    // Empties the input while the chat stays open, so the next question can go straight to it
    // instead of staying parked.
    chat().keepDraftText(QStringLiteral("n1"), QString());
    svc().sendResults = { ChatSendConversationGone { QStringLiteral("셋째") } };
    async::spawn(ops().send(kConv, QStringLiteral("셋째")), QStringLiteral("[test] "));
    settle();
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("n1")), QStringLiteral("셋째"));
    EXPECT_TRUE(chat().draftTextFor(UnifiedChatOps::parkingDraftKey).isEmpty());
    fresh();
    unfollow();
}

TEST_F(UnifiedChatOpsTest, WhatFollowsAUnifiedSend)
{
    auto unfollow = ops().follow(kConv);
    ops().setScope(kConv, ChatScope::folder(QStringLiteral("f1")));

    svc().sendResults = { ChatSendFinished { { QStringLiteral("다음엔?") } } };
    async::spawn(ops().send(kConv, QStringLiteral("q1")), QStringLiteral("[test] "));
    settle();
    EXPECT_EQ(state().unifiedViewFor(kConv).nextQuestions, QStringList { QStringLiteral("다음엔?") });
    EXPECT_TRUE(lists.reloads.contains(QStringLiteral("all")));

    svc().sendResults = { ChatSendNotSent {
        ChatErrRejected { .message = QStringLiteral("동의가 필요해요"), .needsConsent = true } } };
    async::spawn(ops().send(kConv, QStringLiteral("q2")), QStringLiteral("[test] "));
    settle();
    EXPECT_TRUE(state().unifiedViewFor(kConv).aiConsentRequired);
    // The suggestions left by "q1" must not outlive the next send, even one that was not sent.
    EXPECT_TRUE(state().unifiedViewFor(kConv).nextQuestions.isEmpty());

    svc().sendResults = { ChatSendNotSent { ChatErrFolderGone {} } };
    async::spawn(ops().send(kConv, QStringLiteral("q3")), QStringLiteral("[test] "));
    settle();
    // The client id is made during the send, so the row borrows the last one the fake received to
    // count as the same question.
    ChatMessage sent
        = scopedQuestion(QStringLiteral("q3"), ChatScope::folder(QStringLiteral("f1")), svc().lastClientId);
    sent.delivery = ChatDelivery::NotSent;
    // The rows arrive after the answer, so the note must have been kept until its question
    // appears.
    svc().setRows(kConv, { sent });
    EXPECT_FALSE(state().unifiedViewFor(kConv).aiConsentRequired) << "a new send clears the consent flag";
    EXPECT_EQ(state().unifiedViewFor(kConv).messages.last().statusNote,
        QStringLiteral("고른 폴더가 없어졌어요. 찾을 범위를 다시 골라 주세요"));
    // The fake writes "-" when it is given no folder id.
    EXPECT_EQ(folders.dropped, QStringList { QStringLiteral("-") })
        << "the rows did not hold the question when the answer came";
    unfollow();
}

TEST_F(UnifiedChatOpsTest, ARebuildOpensAndPullsTheFollowedConversationsAgain)
{
    auto unfollow = ops().follow(kConv);
    settle();
    chat().rebuild();
    settle();
    // The rebuild makes a new service whose record starts empty, so this watch and the sync below
    // can only come from after it.
    EXPECT_EQ(services.last()->liveWatches(kConv), 1);
    EXPECT_TRUE(services.last()->calls.contains(QStringLiteral("sync u1")));
    EXPECT_TRUE(state().unifiedViews.contains(kConv));
    unfollow();
}

TEST_F(UnifiedChatOpsTest, ConfirmingExistenceAsksForEachIdInOrder)
{
    await(ops().confirmExist({ QStringLiteral("a"), QStringLiteral("b") }));
    // The extra parentheses keep the comma in the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(svc().calls, (QStringList { QStringLiteral("confirm a"), QStringLiteral("confirm b") }));
}

} // namespace
} // namespace tavoni::test
