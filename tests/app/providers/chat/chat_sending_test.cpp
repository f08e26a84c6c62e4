/*
 * Follows a question from sendMessage() to the service and back into the state. On a thread still
 * deciding, the question waits for the decision unless a local preview already names a
 * conversation; then it is sent, or its text is kept as a draft so that it is not lost. The result
 * of the send decides the status line, the draft key the text goes to, the suggestions, the
 * consent flag and the list reloads. Gates on the fake service hold a list or send call open, so a
 * test can change things while the question is on its way.
 */
#include "app/models/sample_lecture_id.h"
#include "app/providers/chat/chat_send_texts.h"
#include "tests/app/providers/chat/chat_notifier_fixture.h"

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;

// Adds sending to the fixture. A send runs as far as it can before send() returns; with a closed
// gate it is still under way at that point.
class ChatSendingTest : public ChatNotifierTest
{
protected:
    void send(const QString &text, const QString &lecture = kLecture)
    {
        async::spawn(chat().sendMessage(lecture, text), QStringLiteral("[test] "));
        settle();
    }
    /// The sent question, not sent, as the store would show it.
    void showSentQuestionNotSent(const QString &conversationId)
    {
        ChatMessage q = question(QStringLiteral("질문"), ChatDelivery::NotSent);
        // question() would give the id "c-" plus the text, but the status belongs to the id the
        // service was given with the send, so the row has to carry that one.
        q.clientId = svc().lastClientId;
        svc().setRows(conversationId, { q });
    }
    std::optional<QString> lastStatus() const
    {
        // state() is not const because it reads through the container, hence the cast. An empty
        // result means either no bubble at all or a last bubble without a note.
        const QList<ChatMessage> bubbles = const_cast<ChatSendingTest *>(this)->state().messagesFor(kLecture);
        return bubbles.isEmpty() ? std::nullopt : bubbles.last().statusNote;
    }
};

TEST(ChatSendTextsTest, WaitTextsRoundSecondsDownAndMinutesUp)
{
    // A wait under a second still reads as one second, not zero. From 60 s on the text counts
    // minutes, rounded up: 61 s and 90 s both give two, so the text does not name a time shorter
    // than the wait.
    const QList<std::pair<time::Micros, QString>> cases {
        { 400ms, QStringLiteral("1초") },
        { 45s, QStringLiteral("45초") },
        { 60s, QStringLiteral("1분") },
        { 61s, QStringLiteral("2분") },
        { 90s, QStringLiteral("2분") },
    };
    for (const auto &[wait, text] : cases)
        EXPECT_EQ(chatWaitText(wait), text) << wait.count();
}

TEST(ChatSendTextsTest, NotSentNoticesByError)
{
    // An empty notice means the error has no words of its own. That includes a rate limit without
    // a wait time and a rejection without a message; a message from the server is passed on
    // unchanged.
    const QList<std::pair<ChatServerError, std::optional<QString>>> cases {
        { ChatErrRateLimited { .retryAfter = time::Micros(90s) },
            QStringLiteral("요청이 많아 잠시 쉬어 가요. 2분 뒤 다시 보내 주세요.") },
        { ChatErrRateLimited {}, std::nullopt },
        { ChatErrFolderGone {}, QStringLiteral("고른 폴더가 없어졌어요. 찾을 범위를 다시 골라 주세요") },
        { ChatErrScopePreparing {}, QStringLiteral("노트 준비가 늦어지고 있어요. 잠시 뒤 다시 보내 주세요") },
        { ChatErrScopeEmpty {}, QStringLiteral("이 범위엔 아직 처리 끝난 강의가 없어요") },
        { ChatErrRejected { .message = QStringLiteral("서버의 말") }, QStringLiteral("서버의 말") },
        { ChatErrRejected {}, std::nullopt },
        { ChatErrTurnInProgress {}, std::nullopt },
        { ChatErrConversationGone {}, std::nullopt },
        { ChatErrUnknown {}, std::nullopt },
    };
    // The index tells which kind of error failed; entries of the same kind share it.
    for (const auto &[error, notice] : cases)
        EXPECT_EQ(chatNotSentNotice(error), notice) << error.index();
}

TEST_F(ChatSendingTest, AFirstQuestionOnADecidingThreadWaitsForTheOneJoinedDecision)
{
    svc().serverList = serverNaming(QStringLiteral("conv"));
    svc().listGate.emplace();
    auto unfollow = chat().follow(kLecture);
    async::spawn(chat().loadMessages(kLecture), QStringLiteral("[test] "));
    // The decision is held by the gate, so the question cannot go out yet, but the chat already
    // counts as busy and takes no second one.
    send(QStringLiteral("질문"));
    EXPECT_TRUE(state().isStreamingFor(kLecture));
    EXPECT_FALSE(chat().canSend(kLecture));
    EXPECT_FALSE(svc().calls.contains(QStringLiteral("send conv 질문")));

    svc().listGate->setValue();
    settle();
    // The load and the send share one decision: the list was asked for once, although both needed
    // it.
    EXPECT_EQ(svc().calls.count(QStringLiteral("list L1")), 1);
    EXPECT_TRUE(svc().calls.contains(QStringLiteral("send conv 질문")));
    EXPECT_EQ(journal.entries, QStringList { QStringLiteral("Telemetry.recordStudyActivity(L1)") });
    EXPECT_EQ(tour.chatSends, QStringList { kLecture });
    unfollow();
}

TEST_F(ChatSendingTest, AFirstQuestionWithALocalPreviewGoesAtOnceAndThePreviewStays)
{
    svc().localLatest.insert(kLecture, QStringLiteral("local"));
    svc().setRows(QStringLiteral("local"), { question(QStringLiteral("기기의 질문")) });
    // Set before open(), so the thread is still deciding when the question comes and the local
    // conversation is just a preview.
    svc().listGate.emplace();
    auto unfollow = open(kLecture);
    ASSERT_TRUE(state().threadFor(kLecture).isDeciding());

    send(QStringLiteral("질문"));
    // Sending settles the thread on the previewed conversation without waiting for the server's
    // list.
    EXPECT_EQ(state().threadFor(kLecture), ChatThread::conversation(QStringLiteral("local")));
    EXPECT_TRUE(svc().calls.contains(QStringLiteral("send local 질문")));
    EXPECT_EQ(state().messagesFor(kLecture).size(), 1);
    // Lets the held list call finish, so that no work is left waiting when the test ends.
    svc().listGate->setValue();
    settle();
    unfollow();
}

TEST_F(ChatSendingTest, AFailedDecisionKeepsTheQuestionBesideWhatWasTypedAndSaysWhy)
{
    svc().serverList.reset();
    // Followed but not loaded: the send itself has to start the decision, which then fails.
    auto unfollow = chat().follow(kLecture);
    chat().keepDraftText(QStringLiteral("deciding:L1"), QStringLiteral("쓰던 글"));
    send(QStringLiteral("질문"));

    EXPECT_TRUE(svc().calls.filter(QStringLiteral("send")).isEmpty());
    // No conversation was chosen, so the text goes to the deciding key, after what was typed
    // there.
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("deciding:L1")), QStringLiteral("쓰던 글\n질문"));
    // The service holds no rows here, so the bubble carrying this status is one the state shows by
    // itself for the unsent question.
    EXPECT_EQ(lastStatus(), ChatNotifier::notLoadedStatus);
    EXPECT_FALSE(state().isStreamingFor(kLecture));
    unfollow();
}

TEST_F(ChatSendingTest, AQuestionTheBusyConversationWouldDropIsKeptForItsInput)
{
    svc().serverList = serverNaming(QStringLiteral("conv"));
    svc().listGate.emplace();
    auto unfollow = chat().follow(kLecture);
    send(QStringLiteral("질문"));
    // The conversation turns busy after the question was accepted and before the decision ends, so
    // this has to be noticed after the wait and not just at the start.
    svc().busy.insert(QStringLiteral("conv"));
    svc().listGate->setValue();
    settle();

    EXPECT_TRUE(svc().calls.filter(QStringLiteral("send")).isEmpty());
    // The decision did name a conversation, so the text is kept under its key and not under the
    // deciding one.
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("conv")), QStringLiteral("질문"));
    unfollow();
}

TEST_F(ChatSendingTest, AQuestionWhoseSendFailsIsKeptForItsInput)
{
    svc().serverList = serverNaming(QStringLiteral("conv"));
    auto unfollow = open(kLecture);
    svc().failSends = true;

    send(QStringLiteral("질문"));
    settle();

    // One attempt: the failed send is not repeated, and the error sink stays empty because the
    // failure is dealt with here.
    EXPECT_EQ(svc().calls.filter(QStringLiteral("send")).size(), 1);
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("conv")), QStringLiteral("질문"));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    unfollow();
}

TEST_F(ChatSendingTest, AResendOnADecidingThreadSendsNothing)
{
    svc().serverList.reset();
    auto unfollow = open(kLecture);
    // With the list unreachable the thread has no conversation to resend into, so the answer is
    // false and the service is not called.
    EXPECT_FALSE(await(chat().resend(kLecture, QStringLiteral("c1"))));
    EXPECT_TRUE(svc().calls.filter(QStringLiteral("resend")).isEmpty());
    unfollow();
}

TEST_F(ChatSendingTest, WhatFollowsEachSendResult)
{
    struct Case
    {
        const char *name;
        ChatSendResult result;
        /// The status line under the not-sent question.
        std::optional<QString> status;
        /// Kept under the conversation's draft key ("" none), and under the lecture's deciding key.
        QString keptForConversation;
        // Used when the conversation is gone and nothing has replaced it, so the text waits for
        // whichever chat the lecture gets next.
        QString keptWhileDeciding;
        QStringList nextQuestions;
        bool needsConsent = false;
        bool listsReload = false;
    };
    const QStringList ideas { QStringLiteral("다음엔?") };
    const QString reasonText = QStringLiteral("보내지 못했어요. 다시 보내 주세요.");
    // The shared reason text is expected where a result brings no words of its own. A superseded
    // question joins the typed text, while one from a gone conversation goes to the deciding key
    // and leaves the typed text as it was.
    const QList<Case> cases {
        { .name = "dropped", .result = ChatSendDropped {}, .status = reasonText },
        { .name = "busy conversation", .result = ChatSendBusyConversation {}, .status = ChatNotifier::busyNotice },
        { .name = "superseded: parked after what is typed",
            .result = ChatSendSuperseded { QStringLiteral("질문") },
            .status = reasonText,
            .keptForConversation = QStringLiteral("쓰던 글\n질문"),
            .listsReload = true },
        { .name = "needs recovery", .result = ChatSendNeedsRecovery {}, .status = reasonText, .listsReload = true },
        { .name = "gone without a replacement: parked for the next chat",
            .result = ChatSendConversationGone { QStringLiteral("질문") },
            .status = reasonText,
            .keptForConversation = QStringLiteral("쓰던 글"),
            .keptWhileDeciding = QStringLiteral("질문") },
        { .name = "rate limited",
            .result = ChatSendNotSent { ChatErrRateLimited { .retryAfter = time::Micros(90s) } },
            .status = QStringLiteral("요청이 많아 잠시 쉬어 가요. 2분 뒤 다시 보내 주세요.") },
        { .name = "consent missing",
            .result = ChatSendNotSent { ChatErrRejected {
                .message = QStringLiteral("동의가 필요해요"), .needsConsent = true } },
            .status = QStringLiteral("동의가 필요해요"),
            .needsConsent = true },
        { .name = "finished with suggestions",
            .result = ChatSendFinished { ideas },
            .status = reasonText,
            .nextQuestions = ideas,
            .listsReload = true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case with an empty state and a new service, so drafts, flags and rows of the
        // case before are gone. `lists` belongs to the fixture and is not renewed, which is why it
        // is cleared by hand below.
        chat().rebuild();
        svc().serverList = serverNaming(QStringLiteral("conv"));
        auto unfollow = open(kLecture);
        // Typed text is present in all cases, so the test can tell apart a result that adds to it
        // and one that leaves it alone.
        chat().keepDraftText(QStringLiteral("conv"), QStringLiteral("쓰던 글"));
        svc().sendResults = { c.result };
        lists.reloads.clear();

        send(QStringLiteral("질문"));
        // A finished question is not shown as not sent, so the status check below applies to the
        // other results.
        if (c.nextQuestions.isEmpty())
            showSentQuestionNotSent(QStringLiteral("conv"));

        if (c.nextQuestions.isEmpty()) {
            EXPECT_EQ(lastStatus(), c.status);
        }
        // An empty expectation means that the typed text must be unchanged.
        EXPECT_EQ(chat().draftTextFor(QStringLiteral("conv")),
            c.keptForConversation.isEmpty() ? QStringLiteral("쓰던 글") : c.keptForConversation);
        EXPECT_EQ(chat().draftTextFor(QStringLiteral("deciding:L1")), c.keptWhileDeciding);
        EXPECT_EQ(state().nextQuestionsFor(kLecture), c.nextQuestions);
        EXPECT_EQ(state().needsAiConsent(kLecture), c.needsConsent);
        EXPECT_EQ(lists.reloads.contains(QStringLiteral("lecture L1")), c.listsReload);
        unfollow();
    }
}

TEST_F(ChatSendingTest, AQuestionOfAConversationFoundGoneMeanwhileWaitsInTheNewChatThatReplacedIt)
{
    svc().serverList = serverNaming(QStringLiteral("conv"));
    auto unfollow = open(kLecture);
    svc().sendResults = { ChatSendConversationGone { QStringLiteral("질문") } };
    // Holds the send open, so the conversation can be found gone before the result arrives.
    svc().sendGate.emplace();
    send(QStringLiteral("질문"));
    // The signal replaces the thread at once. When the result comes in, a replacement exists, so
    // the text goes there; without one it would go to the deciding key, as in the table above.
    Q_EMIT svc().conversationGone(QStringLiteral("conv"));
    const QString replacement = *state().threadFor(kLecture).conversationId;
    ASSERT_NE(replacement, QStringLiteral("conv"));

    svc().sendGate->setValue();
    settle();
    EXPECT_EQ(chat().draftTextFor(replacement), QStringLiteral("질문"));
    EXPECT_TRUE(chat().draftTextFor(QStringLiteral("deciding:L1")).isEmpty());
    unfollow();
}

TEST_F(ChatSendingTest, SuggestionsOfAnAnswerAreNotShownForAConversationOpenedMeanwhile)
{
    svc().serverList = serverNaming(QStringLiteral("conv"));
    auto unfollow = open(kLecture);
    svc().sendResults = { ChatSendFinished { { QStringLiteral("다음엔?") } } };
    svc().sendGate.emplace();
    send(QStringLiteral("질문"));
    // The send must have reached the service before the other conversation is opened; otherwise
    // there would be no late answer to ignore.
    ASSERT_TRUE(svc().calls.contains(QStringLiteral("send conv 질문")));
    async::spawn(chat().openConversation(kLecture, QStringLiteral("other")), QStringLiteral("[test] "));
    svc().sendGate->setValue();
    settle();
    // The suggestions belong to "conv", but the lecture now shows "other", so they are dropped.
    EXPECT_TRUE(state().nextQuestionsFor(kLecture).isEmpty());
    unfollow();
}

TEST_F(ChatSendingTest, TheSampleLecturesQuestionsCountForTheTourButNotAsStudy)
{
    auto unfollow = open(kSampleLectureId);
    send(QStringLiteral("질문"), kSampleLectureId);
    EXPECT_TRUE(svc().calls.contains(QStringLiteral("send sample 질문")));
    // No study activity is recorded for the sample lecture, though the question is really sent and
    // the tour counter rises.
    EXPECT_TRUE(journal.entries.isEmpty());
    EXPECT_EQ(tour.chatSends, QStringList { kSampleLectureId });
    unfollow();
}

} // namespace
} // namespace tavoni::test
