#include "app/core/list_parse_ledger.h"
#include "app/models/chat/chat_keys.h"
#include "app/providers/chat/all_chats_notifier.h"
#include "app/services/chat/chat_repository.h"
#include "app/services/chat/chat_store.h"
#include "app/services/chat/local_unified_chats.h"
#include "platform/async/spawn.h"
#include "tests/support/chat_test_bed.h"
#include "tests/support/fake_chat_disk.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>


namespace tavoni::test {
namespace {

using fakebackend::FakeChatConversation;

const std::string kListRoute = "/api/v1/chat/conversations";

/// The list of all chats over the fake backend's chat routes, with the device's unified chats on a disk of its own.
class AllChatsNotifierTest : public ::testing::Test
{
protected:
    ~AllChatsNotifierTest() override
    {
        all.reset();
        await(store.flush());
    }

    void addServerChats(int count, const char *kind = "lecture")
    {
        for (int i = 0; i < count; ++i) {
            FakeChatConversation conversation;
            conversation.id = "s" + std::to_string(serverCount++);
            conversation.title = "서버 " + conversation.id;
            conversation.kind = kind;
            conversation.lectureIds = { "L1" };
            // Newer first: each added one is a minute older than the one before.
            const int minutes = 20 * 60 - serverCount;
            conversation.updatedAt = QStringLiteral("2026-12-01T%1:%2:00Z")
                                         .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                         .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                                         .toStdString();
            bed.chats.addConversation(bed.user, conversation);
        }
    }
    /// A unified chat only this device holds.
    void addDeviceChat(const QString &id, qint64 second)
    {
        ChatMessage question;
        question.role = QStringLiteral("user");
        question.content = QStringLiteral("기기 질문 ") + id;
        question.clientId = QStringLiteral("c-") + id;
        question.delivery = ChatDelivery::Sent;
        question.createdAt = time::Instant::fromSeconds(1'760'000'000 + second);
        disk->seed(QString(kUnifiedChatKey), id, question);
    }
    void make()
    {
        all = std::make_unique<AllChatsNotifier>(
            AllChatsNotifier::Parts { repository, local, ledger, [this](QStringList ids) -> QCoro::Task<void> {
                                         confirmed.append(ids);
                                         co_return;
                                     } });
    }
    void settle(const std::function<bool()> &until) { ASSERT_TRUE(spinUntil(until)); }
    void settleLoaded()
    {
        settle([this] { return !all->state().loading; });
    }
    int listRequests() const
    {
        int count = 0;
        for (const auto &request : bed.backend.requests())
            count += request.method == "GET" && request.path == kListRoute;
        return count;
    }
    QStringList ids() const
    {
        QStringList out;
        for (const ChatConversation &item : all->state().items())
            out.append(item.id);
        return out;
    }
    void refuseList(int status)
    {
        fakebackend::Reply reply;
        reply.status = status;
        reply.body = R"({"error":"down"})";
        bed.chats.refuseNext("GET", kListRoute, reply);
    }

    ChatTestBed bed;
    std::shared_ptr<FakeChatDisk> disk = std::make_shared<FakeChatDisk>();
    ChatStore store { disk };
    LocalUnifiedChats local { store };
    ListParseLedger ledger;
    ChatRepository repository { *bed.api, ledger };
    QStringList confirmed;
    std::unique_ptr<AllChatsNotifier> all;
    int serverCount = 0;
};

TEST_F(AllChatsNotifierTest, RefreshesAskedForDuringOneMakeOneMorePass)
{
    addServerChats(3);
    make();
    settle([this] { return all->state().loading && listRequests() == 0; });
    async::spawn(all->refresh(), QStringLiteral("[test] "));
    ASSERT_TRUE(spinUntil([this] { return listRequests() >= 1; }));
    for (int i = 0; i < 3; ++i)
        async::spawn(all->refresh(), QStringLiteral("[test] "));
    settle([this] { return all->state().loaded && !all->state().loading; });
    spinUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(listRequests(), 2);
    EXPECT_EQ(ids(), QStringList({ "s0", "s1", "s2" }));
}

TEST_F(AllChatsNotifierTest, PagingKeepsItsLengthOnRefreshAndAddsRepeatsOnce)
{
    bed.chats.setListPageSize(50);
    addServerChats(250);
    make();
    settle([this] { return all->state().loaded && !all->state().loading; });
    EXPECT_EQ(all->state().serverItems.size(), 100);
    EXPECT_TRUE(all->state().hasMore);
    for (int page = 0; page < 3 && all->state().hasMore; ++page) {
        async::spawn(all->loadMore(), QStringLiteral("[test] "));
        settle([this] { return !all->state().loading; });
    }
    ASSERT_EQ(all->state().serverItems.size(), 250);
    EXPECT_FALSE(all->state().hasMore);

    const int before = listRequests();
    async::spawn(all->loadMore(), QStringLiteral("[test] "));
    EXPECT_EQ(listRequests(), before) << "nothing more to load";
    async::spawn(all->refresh(), QStringLiteral("[test] "));
    settle([this] { return !all->state().loading; });
    EXPECT_EQ(all->state().serverItems.size(), 250) << "a refresh asks for as many as are shown";
    EXPECT_EQ(listRequests() - before, 5);
}

TEST_F(AllChatsNotifierTest, AFirstRefreshTheServerCannotAnswerShowsTheDevicesUnifiedChats)
{
    addDeviceChat(QStringLiteral("u1"), 1);
    addDeviceChat(QStringLiteral("u2"), 2);
    refuseList(503);
    make();
    settle([this] { return all->state().loaded; });
    EXPECT_TRUE(all->state().offline);
    EXPECT_EQ(all->state().error, std::nullopt);
    EXPECT_EQ(ids(), QStringList({ "u2", "u1" }));
    EXPECT_TRUE(all->loaded());

    // Back online: the server's list, with the device's chats it does not hold on top.
    addServerChats(2);
    async::spawn(all->refresh(), QStringLiteral("[test] "));
    settle([this] { return !all->state().offline && !all->state().loading; });
    EXPECT_EQ(ids(), QStringList({ "u2", "u1", "s0", "s1" }));
}

TEST_F(AllChatsNotifierTest, FailuresKeepWhatIsShownAndOnlyUnreachableFirstListsGoOffline)
{
    // Without device chats an unreachable server is a plain failure.
    refuseList(503);
    make();
    settle([this] { return !all->state().loading && all->state().error.has_value(); });
    EXPECT_FALSE(all->state().loaded);
    EXPECT_FALSE(all->state().offline);
    EXPECT_EQ(all->state().error, QStringLiteral("채팅 목록을 불러오지 못했어요."));

    // A refusal while a server list shows keeps the list, even with device chats at hand.
    addServerChats(2);
    async::spawn(all->retry(), QStringLiteral("[test] "));
    settle([this] { return all->state().loaded && !all->state().loading; });
    addDeviceChat(QStringLiteral("u1"), 1);
    refuseList(404);
    async::spawn(all->refresh(), QStringLiteral("[test] "));
    settle([this] { return !all->state().loading && all->state().error.has_value(); });
    EXPECT_FALSE(all->state().offline);
    EXPECT_EQ(all->state().serverItems.size(), 2);
}

TEST_F(AllChatsNotifierTest, ALateResultOfAGoneBuildChangesNothing)
{
    addServerChats(2);
    fakebackend::Reply slow;
    slow.delay = std::chrono::milliseconds(300);
    slow.body = R"({"items":[],"has_more":false})";
    bed.chats.refuseNext("GET", kListRoute, slow);
    make();
    ASSERT_TRUE(spinUntil([this] { return listRequests() == 1; }));
    // The account changes: the provider makes a new list and this one goes.
    all.reset();
    make();
    settle([this] { return all->state().loaded && !all->state().loading; });
    spinUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(ids(), QStringList({ "s0", "s1" }));
}

TEST(UnreachableFailure, OnlyNoAnswerOrAServerErrorCount)
{
    using http::RequestFailure;
    const auto failure = [](RequestFailure::Kind kind, std::optional<int> status) {
        std::optional<http::Response> response;
        if (status) {
            response.emplace();
            response->status = *status;
        }
        return std::make_exception_ptr(RequestFailure(kind, QStringLiteral("x"), response));
    };
    EXPECT_TRUE(isUnreachableFailure(failure(RequestFailure::Kind::ConnectionError, std::nullopt)));
    EXPECT_TRUE(isUnreachableFailure(failure(RequestFailure::Kind::BadResponse, 503)));
    EXPECT_TRUE(isUnreachableFailure(failure(RequestFailure::Kind::BadResponse, 500)));
    EXPECT_FALSE(isUnreachableFailure(failure(RequestFailure::Kind::BadResponse, 499)));
    EXPECT_FALSE(isUnreachableFailure(failure(RequestFailure::Kind::BadResponse, 401)));
    EXPECT_FALSE(isUnreachableFailure(std::make_exception_ptr(std::runtime_error("unreadable"))));
}

} // namespace
} // namespace tavoni::test
