#include "app/core/list_parse_ledger.h"
#include "app/models/chat/chat_keys.h"
#include "app/providers/chat/all_chats_notifier.h"
#include "app/providers/chat/chat_list_providers.h"
#include "app/services/chat/chat_repository.h"
#include "app/services/chat/chat_store.h"
#include "app/services/chat/local_unified_chats.h"
#include "platform/async/spawn.h"
#include "tests/support/chat_test_bed.h"
#include "tests/support/fake_chat_disk.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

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
        // Asked on this device and not on the server yet.
        disk->records.insert(id, ChatConvRecord { id, QString(kUnifiedChatKey) });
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
    /// As `settle`, and every wait of the client before its next try of a refused read passes at once. Only the
    /// short waits: the read's overall budget (tens of seconds) must not run out meanwhile.
    void settleThroughRetries(const std::function<bool()> &until)
    {
        ASSERT_TRUE(spinUntil([&] {
            const std::optional<time::Micros> due = bed.time->timers.nextDueIn();
            if (due && *due <= std::chrono::seconds(8))
                bed.time->advance(*due);
            return until();
        }));
    }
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
    /// Refuses the next list read with `status`; a server error is refused for the client's retries too.
    void refuseList(int status)
    {
        fakebackend::Reply reply;
        reply.status = status;
        reply.body = R"({"error":"down"})";
        // The first try and the client's three retries of a read the server failed.
        const int tries = status >= 500 ? 4 : 1;
        for (int i = 0; i < tries; ++i)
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
    // A chat that comes in meanwhile moves every older one down a place, so the next page repeats the last row.
    FakeChatConversation newest;
    newest.id = "new";
    newest.lectureIds = { "L1" };
    newest.updatedAt = "2026-12-02T00:00:00Z";
    bed.chats.addConversation(bed.user, newest);
    const QString lastShown = all->state().serverItems.last().id;
    async::spawn(all->loadMore(), QStringLiteral("[test] "));
    settle([this] { return !all->state().loading; });
    EXPECT_EQ(ids().count(lastShown), 1) << "a repeated row is added once";
    EXPECT_EQ(ids().indexOf(lastShown), 99) << "and keeps its place";
    // A further page asked for while one loads sends nothing more: two requests of fifty make a page.
    const int beforeDouble = listRequests();
    async::spawn(all->loadMore(), QStringLiteral("[test] "));
    async::spawn(all->loadMore(), QStringLiteral("[test] "));
    settle([this] { return !all->state().loading; });
    EXPECT_EQ(listRequests() - beforeDouble, 2);
    for (int page = 0; page < 10 && all->state().hasMore; ++page) {
        async::spawn(all->loadMore(), QStringLiteral("[test] "));
        settle([this] { return !all->state().loading; });
    }
    ASSERT_EQ(all->state().serverItems.size(), 250);
    EXPECT_FALSE(all->state().hasMore);
    QStringList paged = ids();
    paged.removeDuplicates();
    EXPECT_EQ(paged.size(), 250);

    const int before = listRequests();
    async::spawn(all->loadMore(), QStringLiteral("[test] "));
    EXPECT_EQ(listRequests(), before) << "nothing more to load";
    async::spawn(all->refresh(), QStringLiteral("[test] "));
    settle([this] { return all->state().loading; });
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
    // What the sidebar counts.
    AllChatsCount count(*all);
    QSignalSpy counted(&count, &AllChatsSummary::changed);
    settleThroughRetries([this] { return all->state().loaded; });
    EXPECT_TRUE(all->state().offline);
    EXPECT_EQ(all->state().error, std::nullopt);
    EXPECT_EQ(ids(), QStringList({ "u2", "u1" }));
    EXPECT_TRUE(count.loaded());
    EXPECT_EQ(count.itemCount(), 2);
    EXPECT_GE(counted.count(), 1);

    // Back online: the server's list, with the device's chats it does not hold on top. The device's list asks for
    // the first hundred, not for as many as it showed.
    bed.chats.setListPageSize(50);
    addServerChats(150);
    const int before = listRequests();
    async::spawn(all->refresh(), QStringLiteral("[test] "));
    settle([this] { return !all->state().offline && !all->state().loading; });
    EXPECT_EQ(ids().mid(0, 4), QStringList({ "u2", "u1", "s0", "s1" }));
    EXPECT_EQ(all->state().serverItems.size(), 100);
    EXPECT_EQ(listRequests() - before, 2);
    EXPECT_EQ(count.itemCount(), 102);
    EXPECT_TRUE(count.hasMore());

    // An unreachable server once a server list shows keeps that list, though the device holds unified chats.
    refuseList(503);
    async::spawn(all->refresh(), QStringLiteral("[test] "));
    settle([this] { return all->state().loading; });
    settleThroughRetries([this] { return !all->state().loading && all->state().error.has_value(); });
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(all->state().offline);
    EXPECT_EQ(all->state().serverItems.size(), 100);
}

TEST_F(AllChatsNotifierTest, FailuresKeepWhatIsShownAndOnlyUnreachableFirstListsGoOffline)
{
    // Without device chats an unreachable server is a plain failure.
    refuseList(503);
    make();
    settleThroughRetries([this] { return !all->state().loading && all->state().error.has_value(); });
    EXPECT_FALSE(all->state().loaded);
    EXPECT_FALSE(all->state().offline);
    EXPECT_EQ(all->state().error, QStringLiteral("채팅 목록을 불러오지 못했어요."));

    // A refusal while a server list shows keeps the list.
    addServerChats(2);
    async::spawn(all->retry(), QStringLiteral("[test] "));
    settle([this] { return all->state().loaded && !all->state().loading; });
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

QCoro::Task<std::optional<QList<ChatConversation>>> failingWith(std::exception_ptr failure)
{
    co_await async::Future<void>::ready();
    std::rethrow_exception(failure);
}

TEST_F(AllChatsNotifierTest, TheUnifiedListFallsBackToTheDeviceOnlyWhenUnreachableAndTheDeviceHoldsChats)
{
    using http::RequestFailure;
    const auto failure = [](std::optional<int> status) {
        std::optional<http::Response> response;
        if (status) {
            response.emplace();
            response->status = *status;
        }
        const auto kind = status ? RequestFailure::Kind::BadResponse : RequestFailure::Kind::ConnectionError;
        return std::make_exception_ptr(RequestFailure(kind, QStringLiteral("x"), response));
    };
    const struct
    {
        const char *name;
        std::optional<int> status;
        bool deviceChats;
        bool offline;
    } cases[] = {
        { "no answer, no device chats", std::nullopt, false, false },
        { "no answer, device chats", std::nullopt, true, true },
        { "a server error, device chats", 503, true, true },
        { "signed out on the server", 401, true, false },
    };
    addDeviceChat(QStringLiteral("u1"), 1);
    ChatStore emptyStore { std::make_shared<FakeChatDisk>() };
    LocalUnifiedChats noChats { emptyStore };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ConversationsLoad server;
        server.start(failingWith(failure(c.status)));
        UnifiedChatsOfflineNotifier offline(server, c.deviceChats ? local : noChats);
        settle([&] { return server.failed(); });
        spinUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_EQ(offline.offline(), c.offline);
    }
    await(emptyStore.flush());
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
