/*
 * Follows chat rows and chat state through sign-outs, lecture clears and app resumes. Text enters
 * the store first and reaches the database with a flush, so the tests flush after a wipe or clear
 * to bring out anything still waiting in memory. The first fixture works on the store and the real
 * database, the second puts fake chat services behind the composed run, and the last uses the real
 * services against a fake backend. Composed tests finish their overrides before the container is
 * built from them, and the later two fixtures release the container before the objects it draws
 * on.
 */
#include "app/startup/chat_install.h"

#include "app/core/list_parse_ledger.h"
#include "app/data/chat_message_entity.h"
#include "app/data/local_data_wipe_service.h"
#include "app/models/chat/chat_keys.h"
#include "app/models/chat/chat_message.h"
#include "app/models/sample_lecture_id.h"
#include "app/providers/chat/chat_providers.h"
#include "app/services/api/api_client.h"
#include "app/services/chat/chat_service.h"
#include "app/services/library/lecture_data_purge.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/shell/force_update_gate.h"
#include "app/startup/lecture_purge_neighbours.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/providers/chat/fake_chat_service.h"
#include "tests/app/startup/composition_fixture.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/chat_test_bed.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <chrono>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;
using test::Composition;

const QString kLecture = QStringLiteral("L1");
const QString kConversation = QStringLiteral("conv");

/// The run's chat over the real database, registered on the run's account wipe as the composition makes it.
class ChatInstallTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
    }

    /// A question with its answer streaming, the last words of which wait for the one-second flush.
    void givenAnAnswerStreaming(
        ChatStore &store, const QString &lecture = kLecture, const QString &conversation = kConversation)
    {
        const int epoch = store.accountEpoch();
        // One turn makes two rows, the question and a place for its answer, which is why the
        // counts in the tests go up in twos.
        await(store.addTurn(QStringLiteral("c1"), QStringLiteral("질문"), conversation,
            time::Instant::fromSeconds(1'700'000'000), epoch, lecture, std::nullopt));
        await(store.updateTurn(epoch, conversation, QStringLiteral("c1"),
            ChatStore::TurnChange {
                .question = [](const ChatMessage &q) { return q.copyWith({ .delivery = ChatDelivery::Sent }); },
                .answer = [](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
                    // Dereferenced without a check, because addTurn has already made the answer.
                    return a->copyWith({ .generation = ChatGeneration::Streaming });
                } }));
        await(store.flush());
        // The flush above has put both rows on disk, so what is left waiting when the helper
        // returns is this text alone.
        await(store.updateTurn(epoch, conversation, QStringLiteral("c1"),
            ChatStore::TurnChange { .answer = [](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
                                       return a->copyWith({ .content = QStringLiteral("이전 계정의 답") });
                                   },
                .contentOnly = true }));
    }

    async::ManualTime time;
    // Belongs to the fixture and so outlives the ChatInstall each test makes as a local and which
    // registers on it.
    LocalDataWipeService localData;
};

TEST_F(ChatInstallTest, ASignOutWipeWhileStreamedTextWaitsLeavesNoRowOfTheOldAccount)
{
    ChatInstall chat(localData);
    givenAnAnswerStreaming(chat.store());
    ASSERT_EQ(count<ChatMessageEntity>(), 2);

    await(localData.clearUserCollections());
    // Two seconds carry the clock past the one-second flush that was due when the wipe came. If
    // that flush or the one below still held the old text, the rows would come back.
    time.advance(2s);
    await(chat.store().flush());

    EXPECT_EQ(count<ChatMessageEntity>(), 0);
}

TEST_F(ChatInstallTest, ClearingALectureThroughTheChatServicesRemovesItsRows)
{
    ChatInstall chat(localData);
    givenAnAnswerStreaming(chat.store());
    await(chat.store().flush());

    await(chat.services().clearLecture(kLecture));
    await(chat.store().flush());

    EXPECT_EQ(count<ChatMessageEntity>(), 0);
    // The store may have forgotten the conversation or may hold it with no messages; either counts
    // as cleared.
    const std::optional<QList<ChatMessage>> inMemory = chat.store().peek(kConversation);
    EXPECT_TRUE(!inMemory || inMemory->isEmpty());
}

TEST_F(ChatInstallTest, TheComposedRunsSampleReinstallAndPurgeClearThatLecturesChatThroughTheChatStore)
{
    Composition composition;
    // The purge reaches the library through the run's backend client; nothing here asks the backend anything.
    ForceUpdateGate gate { nullptr };
    state::Overrides overrides = composition.installs();
    overrides.with(apiServiceProvider, [&](state::Ref &) {
        return new ApiService(
            ApiClient::make({ QUrl(QStringLiteral("http://127.0.0.1:9")), gate, composition.authClient }));
    });
    composition.container = std::make_unique<state::Container>(std::move(overrides));
    ChatStore &store = *composition.container->read(chatStoreProvider)->get();
    // The provider must hand out the composition's own store; with a second one, the clears below
    // would miss the rows written here.
    ASSERT_EQ(&store, &composition.chat.store());
    SampleLectureInstaller &sample = *composition.container->read(sampleLectureInstallerProvider)->get();
    // Installs the sample for the first time, so that the later call is a reinstall over existing
    // chat.
    await(sample.ensureInstalled());

    const QString purged = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString kept = QUuid::createUuid().toString(QUuid::WithoutBraces);
    givenAnAnswerStreaming(store, kSampleLectureId, QStringLiteral("sample"));
    givenAnAnswerStreaming(store, purged, QStringLiteral("purged"));
    givenAnAnswerStreaming(store, kept, QStringLiteral("kept"));
    await(store.flush());
    // Three chats of one turn each, at two rows a turn.
    ASSERT_EQ(count<ChatMessageEntity>(), 6);
    // Reads the rows themselves, not the store. A row without a lecture shows up as an empty
    // string, so it would fail the comparisons instead of going unnoticed.
    const auto lecturesOfRows = [] {
        QStringList lectures;
        for (const ChatMessageEntity &row : LocalDatabase::instance().collection<ChatMessageEntity>().query().findAll())
            lectures << row.lectureId.value_or(QString());
        lectures.removeDuplicates();
        lectures.sort();
        return lectures;
    };

    // An install of an older version takes the sample anew, without the chat about the old one.
    composition.preferences.setInt(SampleLectureService::kVersionKey, 9);
    await(sample.ensureInstalled());
    await(store.flush());
    // The ids are random, so their order differs from run to run; sorting matches the order
    // lecturesOfRows gives.
    QStringList left { purged, kept };
    left.sort();
    EXPECT_EQ(lecturesOfRows(), left);
    EXPECT_TRUE(await(store.read(QStringLiteral("sample"))).isEmpty());

    // A purge through the run's neighbours.
    LectureDataPurge purge([&composition] { return lecturePurgeNeighboursIn(composition.container.get()); });
    await(purge.purgeLectureLocalData(purged));
    await(store.flush());
    EXPECT_EQ(lecturesOfRows(), QStringList { kept });
    EXPECT_TRUE(await(store.read(QStringLiteral("purged"))).isEmpty());
    EXPECT_EQ(await(store.read(QStringLiteral("kept"))).size(), 2);
}

TEST_F(ChatInstallTest, AChatGoneFromTheRunNoLongerTakesPartInTheWipe)
{
    {
        // Destroyed at the end of this block, while localData lives on; by then the chat must have
        // taken itself off the wipe.
        ChatInstall chat(localData);
    }
    // A wipe after the run's chat is gone must not reach into it.
    EXPECT_NO_THROW(await(localData.clearUserCollections()));
}

/// The chat state as the composed run reaches it: the account flows and the detail route through the chat
/// services, the app's lifecycle through the presence, over fake chat services.
class ComposedChatStateTest : public ChatInstallTest
{
protected:
    void SetUp() override
    {
        ChatInstallTest::SetUp();
        state::Overrides overrides = composition.installs();
        overrides.install(chatServiceFactoryProvider, [this](state::Ref &) {
            return new state::Service<ChatServiceFactory>(
                std::make_unique<ChatServiceFactory>([this]() -> std::unique_ptr<ChatService> {
                    auto made = std::make_unique<FakeChatService>(composition.chat.store(), api, ledger);
                    made->serverList = serverList;
                    // Counts the services made, one entry per factory call. The list does not own
                    // them, and QPointer turns null once a service is destroyed.
                    services.append(made.get());
                    return made;
                }));
        });
        composition.container = std::make_unique<state::Container>(std::move(overrides));
    }
    void TearDown() override
    {
        // The container goes first, while the composition it was built from still exists. Turns
        // posted on the way out then run before the base fixture is torn down.
        composition.container.reset();
        async::runPostedTurns();
        ChatInstallTest::TearDown();
    }

    ChatServices &chatServices() { return *composition.container->read(chatServicesProvider)->get(); }

    Composition composition;
    ApiService api { http::Client {} };
    ListParseLedger ledger;
    std::optional<LectureChats> serverList = LectureChats {};
    QList<QPointer<FakeChatService>> services;
};

TEST_F(ComposedChatStateTest, ASignOutEmptiesTheChatStateTheScreensStillHold)
{
    ChatNotifier *screen = composition.container->read(chatProvider);
    ASSERT_TRUE(screen->startNewChat(kLecture));
    ASSERT_NE(screen->state(), ChatState {});

    // Rebuilds the state in place: a screen keeps its notifier pointer and finds an empty state
    // behind it. The first read made one service and this makes the second.
    chatServices().invalidateChatProvider();

    EXPECT_EQ(composition.container->read(chatProvider), screen);
    EXPECT_EQ(screen->state(), ChatState {});
    EXPECT_EQ(services.size(), 2) << "the rebuild runs on a new chat service";
}

TEST_F(ComposedChatStateTest, TheAppsResumeReachesTheChatStateOnlyOnceAScreenMadeIt)
{
    ChatResume &resume = composition.chat.resume();
    // Nothing has read chatProvider yet, so the resume and the invalidation find no state and must
    // not create one.
    resume.onAppResumed();
    chatServices().invalidateChatProvider();
    EXPECT_FALSE(resume.chatStateExists());
    EXPECT_TRUE(services.isEmpty()) << "neither a resume nor a sign-out makes the chat state";

    composition.container->read(chatProvider);
    EXPECT_TRUE(resume.chatStateExists());
    resume.onAppResumed();
    async::runPostedTurns();
    EXPECT_TRUE(services.last()->calls.contains(QStringLiteral("resume")));
}

TEST_F(ComposedChatStateTest, ADetailRouteNamingAChatShowsThatConversation)
{
    // Called before the test has read chatProvider, as when a route is opened with no chat screen
    // up.
    const bool opened = await(chatServices().openConversation(kLecture, QStringLiteral("conv-7")));
    EXPECT_TRUE(opened);
    ChatNotifier *chat = composition.container->read(chatProvider);
    EXPECT_EQ(chat->state().threadFor(kLecture), ChatThread::conversation(QStringLiteral("conv-7")));
    // The exact list also fixes the order, with the revive before the sync.
    EXPECT_EQ(services.last()->calls, (QStringList { QStringLiteral("revive conv-7"), QStringLiteral("sync conv-7") }));
}

/// How the leaving account's build came to run when the wipe starts.
struct BoundaryCase
{
    // Also becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    /// The sign-in ended by itself first: a rebuild without a wipe, whose start takes up the open turns again.
    bool endedByItself;
};

/// The composed run's chat over the fake backend with the real chat services, and a wipe whose gap between the
/// store's reset and the clear the test holds open.
class ChatWipeBoundaryTest : public ::testing::TestWithParam<BoundaryCase>
{
protected:
    static inline const QString kClientId = QStringLiteral("c-leaving");
    static inline const QString kUnified = QStringLiteral("u-leaving");

    ChatWipeBoundaryTest()
    {
        state::Overrides overrides = composition.installs();
        overrides.install(chatServiceFactoryProvider, [this](state::Ref &) {
            return new state::Service<ChatServiceFactory>(
                std::make_unique<ChatServiceFactory>([this]() -> std::unique_ptr<ChatService> {
                    return std::make_unique<ChatService>(store(), *bed.api, ledger, [] { return QString(); });
                }));
        });
        composition.container = std::make_unique<state::Container>(std::move(overrides));
        // The wipe awaits this hook, so it stands still here until the test sets gap, and whatever
        // the test does meanwhile falls inside the wipe.
        composition.localData.setBookCacheHook([this]() -> QCoro::Task<void> { co_await gap.future(); });
    }
    ~ChatWipeBoundaryTest() override
    {
        composition.container.reset();
        async::runPostedTurns();
    }

    ChatStore &store() { return composition.chat.store(); }

    /// A question the server took whose answer was finishing, and a unified chat, both on disk. The server holds
    /// the question without an answer yet, so recovery keeps asking after it.
    void givenTheLeavingAccountsChat()
    {
        fakebackend::FakeChatConversation onServer;
        onServer.id = kConversation.toStdString();
        onServer.lectureIds = { kLecture.toStdString() };
        // The client message id matches the local question, and no answer row follows, so asking
        // the server does not settle the turn.
        onServer.rows.push_back({ .number = 1, .content = "질문", .clientMessageId = kClientId.toStdString() });
        bed.chats.addConversation(bed.user, onServer);
        const int epoch = store().accountEpoch();
        await(store().addTurn(kClientId, QStringLiteral("질문"), kConversation,
            time::Instant::fromSeconds(1'700'000'000), epoch, kLecture, std::nullopt));
        await(store().updateTurn(epoch, kConversation, kClientId,
            ChatStore::TurnChange { .question =
                                        [](const ChatMessage &q) {
                                            return q.copyWith(
                                                { .id = QStringLiteral("msg_1"), .delivery = ChatDelivery::Sent });
                                        },
                .answer = [](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
                    // Finishing is an open state, so the running build goes on asking the server
                    // about this question.
                    return a->copyWith({ .id = QStringLiteral("msg_2"), .generation = ChatGeneration::Finishing });
                } }));
        await(store().createConversation(store().accountEpoch(), kUnified, kUnifiedChatKey));
        await(store().addTurn(QStringLiteral("c-unified"), QStringLiteral("전체 질문"), kUnified,
            time::Instant::fromSeconds(1'700'000'100), epoch, kUnifiedChatKey, std::nullopt));
        await(store().flush());
    }

    /// Lets the run's timers and the loopback replies run for `span` of hand-moved time.
    void pass(std::chrono::seconds span)
    {
        // Moves in steps of one second, so that a timer set by a reply can still fall due within
        // the span. The predicates are never true, so each spin lasts its full time: 200s costs
        // about 200 times 5 ms plus 200 ms, or 1.2 seconds of real time.
        for (std::chrono::seconds passed { 0 }; passed < span; passed += 1s) {
            bed.time->advance(1s);
            spinUntil([] { return false; }, 5ms);
        }
        spinUntil([] { return false; }, 200ms);
    }

    std::size_t stateRequestsForTheLeavingQuestion() const
    {
        // A path must hold both the questions part and the leaving client id, so requests about
        // other questions are left out.
        std::size_t asked = 0;
        for (const fakebackend::RecordedRequest &request : bed.backend.requests())
            asked += request.path.find("/chat/questions/") != std::string::npos
                    && request.path.find(kClientId.toStdString()) != std::string::npos
                ? 1
                : 0;
        return asked;
    }

    // Reads the database directly and filters by the two conversation ids, so text still waiting
    // in the store shows up only after a flush.
    QList<ChatMessageEntity> rowsOfTheLeavingAccount() const
    {
        QList<ChatMessageEntity> found;
        for (const ChatMessageEntity &row :
            LocalDatabase::instance().collection<ChatMessageEntity>().query().findAll()) {
            if (row.conversationId == kConversation || row.conversationId == kUnified)
                found.append(row);
        }
        return found;
    }

    // Declared first and so destroyed last, since the chat services use its API client.
    ChatTestBed bed;
    Composition composition;
    ListParseLedger ledger;
    async::Promise<void> gap;
};

TEST_P(ChatWipeBoundaryTest, ChecksAndLoadsInsideTheWipesGapLeaveNothingOfTheLeavingAccount)
{
    givenTheLeavingAccountsChat();
    composition.container->read(chatProvider);
    pass(3s);
    // Shows that recovery really was asking; with no requests at all, the equal counts at the end
    // would mean nothing.
    ASSERT_GT(stateRequestsForTheLeavingQuestion(), 0u) << "the running build watches the finishing turn";
    if (GetParam().endedByItself) {
        composition.chat.services().invalidateChatProvider();
        pass(3s);
    }

    const std::size_t beforeTheBoundary = stateRequestsForTheLeavingQuestion();
    // Started but not awaited, because it cannot finish before gap is set. Draining the events
    // lets it run up to the hook.
    const async::Future<void> wiping = async::toFuture(composition.localData.clearUserCollections());
    drainEvents();
    composition.chat.resume().onAppResumed();
    // Long enough in hand-moved time for a check set off by the resume to show itself as a
    // request.
    pass(200s);
    // Begins a load while the old rows are still on disk, so it may come back with them around the
    // clear. The future is kept and not awaited.
    const async::Future<void> unifiedLoad = async::toFuture(store().ensureUnifiedLoaded());
    drainEvents();
    gap.setValue();
    // Wraps the future in a coroutine so it can be awaited as a task. It is passed by value and so
    // lives in the coroutine frame.
    await([](async::Future<void> done) -> QCoro::Task<void> { co_await done; }(wiping));
    // The rebuild comes after the wipe and must find no open turn to take up; the time that
    // follows would bring out a late request.
    composition.chat.services().invalidateChatProvider();
    pass(200s);
    await(store().flush());

    EXPECT_TRUE(rowsOfTheLeavingAccount().isEmpty());
    EXPECT_TRUE(await(store().unresolved()).isEmpty());
    EXPECT_TRUE(store().unifiedSnapshot().isEmpty());
    // Compared with the count taken just before the wipe, so one more request during the gap or
    // after the rebuild fails.
    EXPECT_EQ(stateRequestsForTheLeavingQuestion(), beforeTheBoundary);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, ChatWipeBoundaryTest,
    ::testing::Values(BoundaryCase { "SignOutWipe", false }, BoundaryCase { "NextAccountAfterAnEndedSignIn", true }),
    [](const ::testing::TestParamInfo<BoundaryCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tavoni::test
