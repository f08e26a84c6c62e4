/*
 * Checks how the chat state picks the conversation a lecture shows, keeps it up to date and
 * replaces it. A lecture starts as deciding; loading it asks the service for the lecture's list,
 * and the answer either names a conversation or leads to an empty new chat. While the lecture is
 * followed, that conversation's rows are watched and published as bubbles, flags and suggestions.
 * The fakes note calls and reloads as short strings, so many tests compare whole lists and thereby
 * check order and absence too. Setup on svc() has to come before the call that uses it, and
 * settle() before the results are read.
 */
#include "app/models/sample_lecture_id.h"
#include "tests/app/providers/chat/chat_notifier_fixture.h"

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;

TEST_F(ChatNotifierTest, TheStateOfALectureNobodyOpenedIsEmptyAndANewChatIsADraftUntilItsFirstBubble)
{
    // A lecture that was not opened reads as deciding with no bubbles, so readers need no special
    // case for an unknown id.
    EXPECT_EQ(state().threadFor(kLecture), ChatThread::deciding());
    EXPECT_TRUE(state().messagesFor(kLecture).isEmpty());
    EXPECT_FALSE(state().unifiedViewFor(QStringLiteral("u1")).gone);
    EXPECT_EQ(ChatThread::conversation(QStringLiteral("a")), ChatThread::conversation(QStringLiteral("a")));

    open(kLecture);
    ASSERT_TRUE(chat().startNewChat(kLecture));
    EXPECT_TRUE(state().isDraft(kLecture));
    const QString draftId = *state().threadFor(kLecture).conversationId;
    // The state is read right after this without settle(): new rows are published within the call,
    // and the first one ends the draft.
    svc().setRows(draftId, { question(QStringLiteral("첫 질문")) });
    EXPECT_FALSE(state().isDraft(kLecture));
}

TEST_F(ChatNotifierTest, FollowingCountsScreensAndEachEndCountsOnce)
{
    auto first = chat().follow(kLecture);
    auto second = chat().follow(kLecture);
    open(kLecture);
    const QString shown = *state().threadFor(kLecture).conversationId;
    ASSERT_EQ(svc().liveWatches(shown), 1);

    first();
    // Three followings are open here: first, second and that of open(). Both calls of first()
    // together take off one, leaving two. If the repeat counted, second() would bring the count
    // from 3 to 0 and cancel the watch.
    first();
    EXPECT_EQ(svc().liveWatches(shown), 1) << "a second call of one end must not end the other screen's following";
    second();
    EXPECT_EQ(svc().liveWatches(shown), 1) << "the following of open() is still there";
}

TEST_F(ChatNotifierTest, TheLastEndCancelsTheSubscriptionAndKeepsTheBubbles)
{
    auto unfollow = open(kLecture);
    const QString shown = *state().threadFor(kLecture).conversationId;
    svc().setRows(shown, { question(QStringLiteral("q")) });
    // This ends the sole following, so the live watch goes, but the bubble already published stays
    // in the state.
    unfollow();
    EXPECT_EQ(svc().liveWatches(shown), 0);
    EXPECT_EQ(state().messagesFor(kLecture).size(), 1);
}

TEST_F(ChatNotifierTest, PublishingTurnsRowsIntoBubblesFlagsAndSuggestions)
{
    struct Case
    {
        const char *name;
        QList<ChatMessage> rows;
        // The expected busy flag. It is also true for an unconfirmed question that has no answer
        // row yet, not just for a running answer.
        bool streaming;
        QStringList next;
    };
    const QStringList ideas { QStringLiteral("다음 질문") };
    // The streaming case carries the same suggestions as the finished one, so what holds them back
    // is the generation state and not a lack of data.
    const QList<Case> cases {
        { "a finished answer offers its suggestions",
            { question(QStringLiteral("q")), answer(QStringLiteral("a"), ChatGeneration::Done, ideas) }, false, ideas },
        { "a streaming answer offers nothing yet",
            { question(QStringLiteral("q")), answer(QStringLiteral("a"), ChatGeneration::Streaming, ideas) }, true,
            {} },
        { "an unconfirmed question keeps the chat busy", { question(QStringLiteral("q"), ChatDelivery::Unconfirmed) },
            true, {} },
        { "a cut-off answer offers its suggestions",
            { question(QStringLiteral("q")), answer(QStringLiteral("a"), ChatGeneration::Incomplete, ideas) }, false,
            ideas },
    };
    svc().serverList = serverNaming(QStringLiteral("conv"));
    open(kLecture);
    // The cases replace the rows of one conversation in turn, so a value left over from the case
    // before would show: the first leaves suggestions that the second has to clear.
    for (const Case &c : cases) {
        svc().setRows(QStringLiteral("conv"), c.rows);
        EXPECT_EQ(state().isStreamingFor(kLecture), c.streaming) << c.name;
        EXPECT_EQ(state().nextQuestionsFor(kLecture), c.next) << c.name;
        // A lower bound, since the state may show more bubbles than there are stored rows.
        EXPECT_GE(state().messagesFor(kLecture).size(), c.rows.size()) << c.name;
    }
}

TEST_F(ChatNotifierTest, TheHistoryErrorShowsOnlyWhenNothingLocalIsShown)
{
    // Deciding, offline and nothing on the device: the error.
    svc().serverList.reset();
    open(kLecture);
    EXPECT_TRUE(state().threadFor(kLecture).isDeciding());
    EXPECT_TRUE(state().hasHistoryLoadError(kLecture));

    // A shown conversation whose pull cannot reach the server: the error only while it has no rows.
    const QString lecture2 = QStringLiteral("L2");
    // The list answers this time, so the decision succeeds and the error can come from the failed
    // sync alone.
    svc().serverList = serverNaming(QStringLiteral("conv2"));
    svc().syncResult = ChatSyncResult::unreachable;
    open(lecture2);
    EXPECT_TRUE(state().hasHistoryLoadError(lecture2));
    // The sync has still not succeeded; having a row to show is enough to take the error away.
    svc().setRows(QStringLiteral("conv2"), { question(QStringLiteral("q")) });
    EXPECT_FALSE(state().hasHistoryLoadError(lecture2));
}

TEST_F(ChatNotifierTest, ARebuildStartsEmptyResubscribesWhatIsFollowedAndIgnoresTheOldBuildsLateResults)
{
    FakeChatService &first = svc();
    first.serverList = serverNaming(QStringLiteral("old"));
    // The gate holds the list call open, so the first build is still deciding when it is replaced.
    first.listGate.emplace();
    auto unfollow = chat().follow(kLecture);
    async::spawn(chat().loadMessages(kLecture), QStringLiteral("[test] "));
    settle();
    // While no conversation is chosen, typed text is kept under "deciding:" and the lecture id.
    chat().keepDraftText(QStringLiteral("deciding:L1"), QStringLiteral("쓰던 글"));

    // Has to be set before the rebuild, because a service copies its list when it is made.
    nextServerList = serverNaming(QStringLiteral("new"));
    chat().rebuild();
    EXPECT_EQ(state(), ChatState {});
    EXPECT_TRUE(chat().draftTextFor(QStringLiteral("deciding:L1")).isEmpty());
    ASSERT_EQ(services.size(), 2);
    FakeChatService &second = *services.last();
    // The gate must be in place before settle(), or the second build could finish its decision
    // before the first one's late answer arrives.
    second.listGate.emplace();
    settle();

    // The first build's decision ends while the second one's still waits: it must not choose for the new build.
    first.listGate->setValue();
    // Had the old answer been taken, the thread would now be the conversation "old" and no longer
    // deciding.
    settle();
    EXPECT_TRUE(state().threadFor(kLecture).isDeciding());

    second.listGate->setValue();
    settle();
    // Nobody called follow() or loadMessages() after the rebuild: the new build loads the lecture
    // by itself because it is still followed. It lists, then revives, then syncs what it found.
    EXPECT_EQ(second.calls,
        (QStringList { QStringLiteral("list L1"), QStringLiteral("revive new"), QStringLiteral("sync new") }));
    EXPECT_EQ(second.liveWatches(QStringLiteral("new")), 1);
    EXPECT_EQ(state().threadFor(kLecture), ChatThread::conversation(QStringLiteral("new")));
    EXPECT_TRUE(first.closed);
    unfollow();
}

TEST_F(ChatNotifierTest, ABuildDroppedWhileItsStartWaitsOnTheDiskEndsQuietlyWhenTheDiskAnswers)
{
    // The real service, whose start takes up the open rows of the disk.
    auto disk = std::make_shared<FakeChatDisk>();
    ChatStore waitingStore { disk };
    // Makes the service's start wait at this disk call until release(), so that the rebuild can
    // fall into the middle of it.
    disk->hold(QStringLiteral("loadUnresolved"));
    state::Overrides overrides = chatOverrides();
    // Replaces the factory alone; the lists, telemetry, folders and tour counters stay the
    // recorded ones. The lambdas capture locals by reference, which works because the container
    // using them ends in the inner block.
    overrides.with(chatServiceFactoryProvider, [&](state::Ref &) {
        return new state::Service<ChatServiceFactory>(
            std::make_unique<ChatServiceFactory>([&]() -> std::unique_ptr<ChatService> {
                return std::make_unique<ChatService>(waitingStore, api, ledger, [] { return QString(); });
            }));
    });
    {
        state::Container own(std::move(overrides));
        // From here chat() reads from this container. The factory used in it adds nothing to
        // `services`, so svc() is not to be used here.
        run = &own;
        chat();
        settle();
        // The first start must already be waiting on the disk; otherwise the rebuild would not
        // interrupt anything and the test would prove nothing.
        ASSERT_EQ(disk->calls.count(QStringLiteral("loadUnresolved")), 1);

        chat().rebuild();
        settle();
        disk->release(QStringLiteral("loadUnresolved"));
        settle();

        // One call per build: the second build reads the disk for itself and does not take over
        // the dropped one's read.
        EXPECT_EQ(disk->calls.count(QStringLiteral("loadUnresolved")), 2);
        EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    }
    // `own` is destroyed by now, so `run` must point to a living container again.
    run = container.get();
}

TEST_F(ChatNotifierTest, AResumeWithinThirtySecondsRunsOnceAtTheEndOfTheGap)
{
    open(kLecture);
    async::spawn(chat().onAppResumed(), QStringLiteral("[test] "));
    settle();
    EXPECT_EQ(svc().calls.count(QStringLiteral("resume")), 1);

    // The first resume ran at 0 s. This one, at 10 s, is too early and sets a timer for the
    // remaining 20 s; the one at 15 s joins that wait.
    time.advance(10s);
    async::spawn(chat().onAppResumed(), QStringLiteral("[test] "));
    time.advance(5s);
    async::spawn(chat().onAppResumed(), QStringLiteral("[test] "));
    settle();
    EXPECT_EQ(svc().calls.count(QStringLiteral("resume")), 1);
    EXPECT_EQ(time.timers.pendingCount(), 1) << "a third resume in the gap starts no second timer";

    // 10 s + 5 s + 15 s less one microsecond is just short of 30 s, so the timer must still be
    // waiting; the next microsecond reaches the limit.
    time.advance(15s - 1us);
    EXPECT_EQ(svc().calls.count(QStringLiteral("resume")), 1);
    time.advance(1us);
    settle();
    EXPECT_EQ(svc().calls.count(QStringLiteral("resume")), 2);
}

TEST_F(ChatNotifierTest, AResumeAfterTheClockWentBackIsHandledAtOnce)
{
    async::spawn(chat().onAppResumed(), QStringLiteral("[test] "));
    // The time since the last resume is now -5 s. A plain check for "less than 30 s" would take
    // that as inside the gap and put the resume off for 35 s.
    time.clock.advance(-5s);
    async::spawn(chat().onAppResumed(), QStringLiteral("[test] "));
    settle();
    EXPECT_EQ(svc().calls.count(QStringLiteral("resume")), 2);
}

TEST_F(ChatNotifierTest, AResumeRetriesAFailedDecisionAndLeavesAnEmptyNewChatAlone)
{
    svc().serverList.reset();
    open(kLecture);
    const QString fresh = QStringLiteral("L2");
    // An empty list is an answer, so L2 gets a new chat, while L1 above got no answer and stays
    // deciding.
    svc().serverList = LectureChats {};
    open(fresh);
    ASSERT_TRUE(state().isDraft(fresh));
    svc().serverList = serverNaming(QStringLiteral("conv1"));
    svc().calls.clear();
    lists.reloads.clear();

    async::spawn(chat().onAppResumed(), QStringLiteral("[test] "));
    settle();
    EXPECT_TRUE(svc().calls.contains(QStringLiteral("list L1"))) << svc().calls.join(u", ").toStdString();
    EXPECT_FALSE(svc().calls.contains(QStringLiteral("list L2")));
    EXPECT_EQ(svc().calls.filter(QStringLiteral("sync")), QStringList { QStringLiteral("sync conv1") })
        << "the retried lecture syncs what it found; the empty new chat is not pulled";
    // Both followed lectures have their lists reloaded, even L2, whose empty chat is neither
    // listed nor synced again.
    EXPECT_EQ(lists.reloads,
        (QStringList { QStringLiteral("lecture L1"), QStringLiteral("lecture L2"), QStringLiteral("all") }));
}

TEST_F(ChatNotifierTest, AGoneConversationGivesTheLectureANewChatThatTakesTheKeptText)
{
    svc().serverList = serverNaming(QStringLiteral("conv"));
    open(kLecture);
    chat().keepDraftText(QStringLiteral("conv"), QStringLiteral("보내려던 질문"));
    const int epoch = state().draftEpoch;
    lists.reloads.clear();

    // await() runs the deletion to its end, so the state can be read without settle().
    await(chat().deleteConversation(QStringLiteral("conv")));

    const ChatThread now = state().threadFor(kLecture);
    ASSERT_TRUE(now.conversationId);
    EXPECT_NE(*now.conversationId, QStringLiteral("conv"));
    EXPECT_TRUE(state().newChats.contains(*now.conversationId));
    EXPECT_EQ(chat().draftTextFor(*now.conversationId), QStringLiteral("보내려던 질문"));
    // The text moved to another conversation's key, which has to raise the epoch; by how much is
    // left open here.
    EXPECT_GT(state().draftEpoch, epoch);
    EXPECT_FALSE(chat().canReturnTo(QStringLiteral("conv")));
    EXPECT_EQ(
        lists.reloads, (QStringList { QStringLiteral("lecture *"), QStringLiteral("all"), QStringLiteral("trash") }));
}

TEST_F(ChatNotifierTest, AConversationStillAnsweringCannotBeDeleted)
{
    svc().busy.insert(QStringLiteral("conv"));
    EXPECT_FALSE(chat().canDelete(QStringLiteral("conv")));
    EXPECT_THROW(await(chat().deleteConversation(QStringLiteral("conv"))), ChatDeleteBlocked);
    // The refusal comes before the service is asked to delete, so no call was recorded.
    EXPECT_TRUE(svc().calls.isEmpty());
}

TEST_F(ChatNotifierTest, ARestoredConversationCanBeReturnedToAndTheListsReload)
{
    await(chat().deleteConversation(QStringLiteral("conv")));
    // Without this the later check could pass on a conversation that had been open to return to
    // all along.
    ASSERT_FALSE(chat().canReturnTo(QStringLiteral("conv")));
    lists.reloads.clear();
    await(chat().restoreConversation(QStringLiteral("conv")));
    EXPECT_TRUE(chat().canReturnTo(QStringLiteral("conv")));
    EXPECT_EQ(
        lists.reloads, (QStringList { QStringLiteral("lecture *"), QStringLiteral("all"), QStringLiteral("trash") }));
    lists.reloads.clear();
    await(chat().setPinned(QStringLiteral("conv"), true));
    await(chat().purgeConversation(QStringLiteral("conv")));
    // One list covers both calls: pinning and purging together give these three reloads, with none
    // of them repeated.
    EXPECT_EQ(
        lists.reloads, (QStringList { QStringLiteral("lecture *"), QStringLiteral("all"), QStringLiteral("trash") }));
}

TEST_F(ChatNotifierTest, AReturnedTextIsKeptBesideWhatTheInputAlreadyHolds)
{
    chat().keepDraftText(QStringLiteral("conv"), QStringLiteral("새로 쓰던 글"));
    const int epoch = state().draftEpoch;
    // The signal is handled within the emit, as the checks follow without settle(). The returned
    // text goes after the typed one on a line of its own, and the epoch rises by exactly one.
    Q_EMIT svc().textReturned(QStringLiteral("conv"), QStringLiteral("돌아온 질문"));
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("conv")), QStringLiteral("새로 쓰던 글\n돌아온 질문"));
    EXPECT_EQ(state().draftEpoch, epoch + 1);

    // With nothing kept before, the text stands alone, with no line break in front.
    Q_EMIT svc().textReturned(QStringLiteral("empty"), QStringLiteral("돌아온 질문"));
    EXPECT_EQ(chat().draftTextFor(QStringLiteral("empty")), QStringLiteral("돌아온 질문"));
}

TEST_F(ChatNotifierTest, TheSampleLectureShowsItsOwnConversationAndNeverAsksTheServer)
{
    open(kSampleLectureId);
    EXPECT_EQ(state().threadFor(kSampleLectureId), ChatThread::conversation(QStringLiteral("sample")));
    async::spawn(chat().loadMessages(kSampleLectureId), QStringLiteral("[test] "));
    async::spawn(chat().loadMessages(kSampleLectureId, true), QStringLiteral("[test] "));
    settle();
    // Three loads ran and two prepared the sample. The exact list also shows that no list or sync
    // call was made.
    EXPECT_EQ(svc().calls,
        (QStringList { QStringLiteral("adopt sample_lecture>sample"), QStringLiteral("adopt sample_lecture>sample") }))
        << "an unforced load of a prepared sample does nothing; a forced one prepares it again";
}

} // namespace
} // namespace tavoni::test
