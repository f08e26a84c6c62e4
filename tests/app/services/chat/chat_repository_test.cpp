/*
 * Tests ChatRepository against the fake chat server: how many pages a list call asks for, which
 * items it keeps or counts as unreadable, and when a 404 counts as success. The list tests install
 * a handler that computes each page from the request's "before" cursor, then compare the returned
 * items with the request log or the ledger. The deletion test works on the fake server's own
 * conversations with scripted refusals, and its later steps build on what the earlier ones left.
 */
#include "app/core/list_parse_ledger.h"
#include "app/core/list_parse_site.h"
#include "app/services/chat/chat_repository.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/fakebackend/fake_chat_routes.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace tavoni {
namespace {

using fakebackend::FakeChatConversation;
using fakebackend::RecordedRequest;
using fakebackend::Reply;
using test::await;

constexpr char listRoute[] = "/api/v1/chat/conversations";

/// A list page of conversations with the given ids; "has_more" always, the next cursor one page on.
Reply pageWith(const RecordedRequest &request, const std::function<std::string(int page, int item)> &idOf)
{
    // The first request has no cursor, and toInt() of an empty string is 0, so pages count from 0.
    // Each reply names the following page number as its cursor.
    const int page = QUrlQuery(QString::fromStdString(request.query)).queryItemValue("before").toInt();
    std::string items;
    for (int i = 0; i < 100; ++i) {
        items
            += (i ? "," : "") + std::string(R"({"id":")") + idOf(page, i) + R"(","updated_at":"2026-01-01T00:00:00Z"})";
    }
    return Reply::json(200,
        R"({"conversations":[)" + items + R"(],"has_more":true,"next_before":")" + std::to_string(page + 1) + "\"}");
}

class ChatRepositoryTest : public ::testing::Test
{
protected:
    // Drops whatever was requested while the members were set up, so the counts belong to the test
    // alone.
    void SetUp() override { server.backend.clearLog(); }

    std::size_t listRequests() const { return server.backend.requestsTo("GET", listRoute).size(); }

    // Declared first because the fake routes and the repository are built from its members.
    test::SignedInLibrary server;
    fakebackend::FakeChatRoutes chats { server.backend, server.service };
    ListParseLedger ledger;
    ChatRepository repository { *server.api, ledger };
};

// Every page says has_more, so only the repository's own limits can end the paging. In the second
// row the ids are page * 50 + item / 2, which gives 50 distinct ones per page, so 100 are reached
// on the second. A single repeated id runs into the cap of 30 pages. Asking for 5,000 raises the
// cap to 51, one more than the 50 full pages that 5,000 items fill.
TEST_F(ChatRepositoryTest, allConversationsArePagedUntilEnoughDistinctOnesOrThePageCap)
{
    const struct
    {
        const char *name;
        // With 0 the call keeps its ordinary target of 100 distinct conversations.
        int atLeast;
        std::function<std::string(int, int)> idOf;
        std::size_t pages;
        int items;
    } cases[] = {
        { "distinct ids reach 100 on the first page", 0,
            [](int page, int item) { return std::to_string(page * 100 + item); }, 1, 100 },
        { "each id listed twice counts once", 0,
            [](int page, int item) { return std::to_string(page * 50 + item / 2); }, 2, 100 },
        { "one id over and over: 30 pages", 0, [](int, int) { return std::string("same"); }, 30, 1 },
        { "5,000 wanted: 51 pages", 5000, [](int, int) { return std::string("same"); }, 51, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.backend.clearLog();
        server.backend.on("GET", listRoute, [&c](const RecordedRequest &r) { return pageWith(r, c.idOf); });
        const ChatConversationBatch batch = await(repository.fetchAllConversations(c.atLeast));
        EXPECT_EQ(listRequests(), c.pages);
        EXPECT_EQ(batch.items.size(), c.items);
        EXPECT_TRUE(batch.hasMore);
        // After n pages, numbered 0 to n - 1, the last cursor seen is n, so a caller can go on
        // from where the paging stopped.
        EXPECT_EQ(batch.nextBefore, QString::number(c.pages));
    }

    // The trash keeps repeats and stops at 30 pages.
    server.backend.on("GET", "/api/v1/chat/conversations/trash",
        [](const RecordedRequest &r) { return pageWith(r, [](int, int) { return std::string("same"); }); });
    // 30 pages of 100 equal ids, none of them merged, make 3,000.
    EXPECT_EQ(await(repository.fetchTrashedConversations()).size(), 3000);
}

TEST_F(ChatRepositoryTest, aListOfSeveralPagesCountsTheUnreadableItemsOfEveryPage)
{
    // Two pages, each with one readable and one unreadable item.
    const auto twoPages = [](const RecordedRequest &request) {
        // The first page holds a bare 7 where an object belongs, the second a conversation without
        // updated_at. One item is dropped from each page, which leaves a and c.
        const bool first = QUrlQuery(QString::fromStdString(request.query)).queryItemValue("before").isEmpty();
        return Reply::json(200,
            first ? R"({"conversations":[{"id":"a","updated_at":"2026-01-01T00:00:00Z"},7],"has_more":true,
                        "next_before":"p2"})"
                  : R"({"conversations":[{"id":"b"},{"id":"c","updated_at":"2026-01-01T00:00:00Z"}]})");
    };
    const struct
    {
        const char *name;
        const char *route;
        ListParseSite site;
        std::function<QList<ChatConversation>(ChatRepository &)> fetch;
    } cases[] = {
        { "unified", listRoute, ListParseSite::unifiedChats,
            [](ChatRepository &r) { return await(r.fetchUnifiedConversations()); } },
        { "trash", "/api/v1/chat/conversations/trash", ListParseSite::trashedChats,
            [](ChatRepository &r) { return await(r.fetchTrashedConversations()); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.backend.on("GET", c.route, twoPages);
        // Read twice: a list read again counts afresh rather than adding to its last count.
        for (int read = 0; read < 2; ++read) {
            const QList<ChatConversation> items = c.fetch(repository);
            ASSERT_EQ(items.size(), 2);
            EXPECT_EQ(items.at(1).id, QStringLiteral("c"));
            // One dropped item on each of the two pages. Had the counts of both reads been added
            // up, the second read would show 4.
            EXPECT_EQ(ledger.droppedFor(c.site), 2);
        }
    }
}

TEST_F(ChatRepositoryTest, trashAndPurgeTakeA404ForDoneOnlyWhenTheConversationIsReallyGone)
{
    // Trashing one the server no longer has succeeds.
    await(repository.trashConversation(QStringLiteral("unknown")));

    // Purging one the server no longer has: the probe finds it gone as well.
    await(repository.purgeConversation(QStringLiteral("unknown")));
    // The probe asks for a single message, since it only has to learn whether the conversation can
    // still be read.
    EXPECT_EQ(server.backend.requestsTo("GET", "/api/v1/chat/conversations/unknown/messages").at(0).query, "limit=1");

    // Purging one whose purge says 404 while its messages can still be read fails with the purge's 404.
    FakeChatConversation kept;
    const std::string id = chats.addConversation(server.user, kept);
    // The scripted 404 stands in for the route's own work, so the conversation stays on the server
    // and the probe can read it.
    chats.refuseNext(
        "DELETE", "/api/v1/chat/conversations/:conversationId/purge", Reply::json(404, R"({"error":"NOT_FOUND"})"));
    try {
        await(repository.purgeConversation(QString::fromStdString(id)));
        ADD_FAILURE() << "a purge refused with 404 of a readable conversation succeeded";
    } catch (const http::RequestFailure &failure) {
        EXPECT_EQ(failure.status(), 404);
        // The path tells the purge's own failure from one of the probe.
        EXPECT_EQ(failure.path(), QString::fromStdString("/api/v1/chat/conversations/" + id + "/purge"));
    }

    // Any other refusal is the caller's.
    chats.refuseNext("DELETE", "/api/v1/chat/conversations/:conversationId", Reply::json(500, R"({"error":"X"})"));
    EXPECT_THROW(await(repository.trashConversation(QString::fromStdString(id))), http::RequestFailure);
    // The scripted 500 was used up by the call before, so the same request now goes through. It
    // sets purgeAt, and the purge after it removes the conversation for good.
    await(repository.trashConversation(QString::fromStdString(id)));
    EXPECT_TRUE(chats.conversation(server.user, id)->purgeAt);
    await(repository.purgeConversation(QString::fromStdString(id)));
    EXPECT_FALSE(chats.conversation(server.user, id));
}

} // namespace
} // namespace tavoni
