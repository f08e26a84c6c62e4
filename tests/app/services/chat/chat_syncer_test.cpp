/*
 * Runs ChatSyncer against scripted history pages and the fixture's chat store, checking which
 * cursors a pull asks for, what result its callers get and when the gone callback fires. A test
 * puts a record on the disk, scripts the answers, awaits sync or adoptLegacy, then compares the
 * logged cursors. Pages can also be held as promises, which lets a test place further sync calls
 * inside a running pass.
 */
#include "app/services/chat/chat_syncer.h"
#include "platform/async/future.h"
#include "platform/http/request_failure.h"
#include "tests/app/services/chat/chat_store_fixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace tavoni {
namespace {

using test::await;

const QString L = QStringLiteral("lecture-1");
const QString C = QStringLiteral("conv-1");

// The error code in the body matters, not just the 404: the tests expect gone for CHAT_NOT_FOUND
// but unreachable for NOT_FOUND.
http::RequestFailure notFound(const char *body)
{
    return http::RequestFailure(http::RequestFailure::Kind::BadResponse, QStringLiteral("refused"),
        http::Response { 404, QJsonDocument::fromJson(body).toVariant(), {} });
}

// With the defaults this is a last page: nothing more to fetch and no cursor.
ChatHistoryPage pageOf(QStringList ids, bool hasMore = false, std::optional<QString> nextAfter = std::nullopt)
{
    ChatHistoryPage page;
    for (const QString &id : ids) {
        ChatMessage row;
        row.id = id;
        row.role = QStringLiteral("user");
        row.content = id;
        page.messages.append(row);
    }
    page.hasMore = hasMore;
    page.nextAfter = std::move(nextAfter);
    return page;
}

/// History pages as the test hands them out: at once from `answer`, or held until the test settles them.
class ScriptedPages
{
public:
    // Cursors in the order asked. They are logged before the answer is made, so a page that is
    // held or throws counts too.
    QStringList asked;
    bool hold = false;
    std::function<ChatHistoryPage(const QString &after)> answer = [](const QString &) { return ChatHistoryPage {}; };
    // One promise per held page. Entries are not removed, so index 1 is the second page asked for.
    QList<async::Promise<ChatHistoryPage>> waiting;

    // The returned reader points back at this object, which must therefore outlive the syncer
    // using it.
    ChatSyncer::PageReader reader()
    {
        return [this](QString, std::optional<QString> after, int limit, std::optional<QString>) {
            EXPECT_EQ(limit, 100);
            return read(after.value_or(QString()));
        };
    }

private:
    // The cursor is taken by value so that it lives in the coroutine frame while a held page is
    // suspended; a reference could dangle by then.
    QCoro::Task<ChatHistoryPage> read(QString after)
    {
        asked.append(after);
        if (!hold)
            co_return answer(after);
        waiting.append(async::Promise<ChatHistoryPage>());
        co_return co_await waiting.last().future();
    }
};

class ChatSyncerTest : public test::ChatStoreTest
{
protected:
    void givenRecord(bool onServer, bool gone, std::optional<qint64> syncedUpTo)
    {
        disk->records.insert(C, ChatConvRecord { C, L, onServer, gone, syncedUpTo });
    }

    // Pages and goneCalls must stay above the syncer: its initializer calls pages.reader() and its
    // callback writes to goneCalls, and members are built in declaration order and destroyed in
    // reverse.
    ScriptedPages pages;
    QStringList goneCalls;
    ChatSyncer syncer { store, pages.reader(),
        [this](const QString &lectureKey, const QString &id) { goneCalls.append(lectureKey + u'/' + id); }, {} };
};

TEST_F(ChatSyncerTest, aPullStartsAtTheWatermarkAndSkipsConversationsTheServerDoesNotHave)
{
    // Watermark 41 asks from msg_41, and a missing watermark or record asks from msg_0. Both
    // skipped cases carry watermark 3, so it is their flags that stop the pull before any page is
    // asked for.
    const struct
    {
        const char *name;
        std::optional<ChatConvRecord> record;
        ChatSyncResult result;
        QStringList asked;
    } cases[] = {
        { "watermark 41", ChatConvRecord { C, L, true, false, 41 }, ChatSyncResult::synced, { "msg_41" } },
        { "no watermark", ChatConvRecord { C, L, true, false, std::nullopt }, ChatSyncResult::synced, { "msg_0" } },
        { "no record", std::nullopt, ChatSyncResult::synced, { "msg_0" } },
        { "not on the server", ChatConvRecord { C, L, false, false, 3 }, ChatSyncResult::skipped, {} },
        { "gone", ChatConvRecord { C, L, true, true, 3 }, ChatSyncResult::skipped, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        // Without this, the "no record" case would find the record of the case before it.
        disk->records.clear();
        if (c.record)
            disk->records.insert(C, *c.record);
        pages.asked.clear();
        EXPECT_EQ(await(syncer.sync(L, C)), c.result);
        EXPECT_EQ(pages.asked, c.asked);
    }
}

TEST_F(ChatSyncerTest, aPullWhoseCursorNeverEndsOrWhoseStoreReadFailsEndsAndTheNextPullRunsItsOwnPass)
{
    using Answer = std::function<ChatHistoryPage(const QString &after)>;
    // Turns msg_0 into msg_1, msg_1 into msg_2 and so on. No cursor ever repeats, so only the page
    // limit can end the pull.
    const Answer endless = [](const QString &after) {
        return pageOf({}, true, QStringLiteral("msg_") + QString::number(after.sliced(4).toLongLong() + 1));
    };
    // The endless cursor is where the two calls differ: at the page limit sync still counts as
    // synced, while adoptLegacy reports unreachable because it has not seen the whole history.
    const struct
    {
        const char *name;
        Answer answer;
        bool failRecordLoad;
        ChatSyncResult synced;
        ChatSyncResult adopted;
        qsizetype pagesAsked;
    } cases[] = {
        { "repeated cursor", [](const QString &after) { return pageOf({}, true, after); }, false,
            ChatSyncResult::unreachable, ChatSyncResult::unreachable, 1 },
        { "cycling cursor",
            [](const QString &after) {
                // The cursors run msg_0, msg_5, msg_9 and then msg_5 again, which makes three
                // pages. Comparing only with the previous cursor would miss this loop.
                return pageOf(
                    {}, true, after == QStringLiteral("msg_5") ? QStringLiteral("msg_9") : QStringLiteral("msg_5"));
            },
            false, ChatSyncResult::unreachable, ChatSyncResult::unreachable, 3 },
        { "endless cursor", endless, false, ChatSyncResult::synced, ChatSyncResult::unreachable,
            ChatSyncer::maxHistoryPages },
        { "failed record load", endless, true, ChatSyncResult::unreachable, ChatSyncResult::unreachable, 0 },
    };
    for (const auto &c : cases) {
        for (const bool adopting : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (adopting ? " (adoptLegacy)" : " (sync)"));
            store.reset();
            givenRecord(true, false, std::nullopt);
            pages.answer = c.answer;
            pages.asked.clear();
            if (c.failRecordLoad)
                disk->failNext(QStringLiteral("loadRecord"));

            const ChatSyncResult result = await(adopting ? syncer.adoptLegacy(L, C) : syncer.sync(L, C));

            EXPECT_EQ(result, adopting ? c.adopted : c.synced);
            EXPECT_EQ(pages.asked.size(), c.pagesAsked);
            // An empty last page lets the follow-up sync finish in one request, so a count other
            // than one would reveal state left over from the failed pull.
            pages.answer = [](const QString &) { return ChatHistoryPage {}; };
            pages.asked.clear();
            EXPECT_EQ(await(syncer.sync(L, C)), ChatSyncResult::synced);
            EXPECT_EQ(pages.asked.size(), 1) << "the next pull runs a pass of its own";
        }
    }
}

TEST_F(ChatSyncerTest, pagesAreFollowedWhileTheServerHasMoreAndACursorToGoOn)
{
    givenRecord(true, false, std::nullopt);
    // The first page leads on to msg_2. The second claims more but gives no cursor, which ends the
    // pull normally, and the watermark becomes 3, the highest number seen.
    pages.answer = [](const QString &after) {
        if (after == u"msg_0")
            return pageOf({ "msg_1", "msg_2" }, true, QStringLiteral("msg_2"));
        return pageOf({ "msg_3" }, true); // more, but no cursor to go on with
    };
    EXPECT_EQ(await(syncer.sync(L, C)), ChatSyncResult::synced);
    EXPECT_EQ(pages.asked, (QStringList { "msg_0", "msg_2" }));
    EXPECT_EQ(await(store.record(C))->syncedUpTo, 3);
}

TEST_F(ChatSyncerTest, syncsDuringAPassMakeOneMorePassWhoseResultEveryCallerGets)
{
    givenRecord(true, false, std::nullopt);
    pages.hold = true;
    auto first = async::toFuture(syncer.sync(L, C));
    // Waiting for the held page makes sure the later calls arrive while the pass is running.
    ASSERT_TRUE(test::spinUntil([&] { return pages.waiting.size() == 1; }));
    QList<async::Future<ChatSyncResult>> later;
    for (int i = 0; i < 3; ++i)
        later.append(async::toFuture(syncer.sync(L, C)));
    // Gives a wrongly started parallel pull the chance to ask for its page before the count is
    // checked.
    test::drainEvents();
    EXPECT_EQ(pages.asked.size(), 1);

    pages.waiting[0].setValue(pageOf({ "msg_1" }));
    ASSERT_TRUE(test::spinUntil([&] { return pages.waiting.size() == 2; }));
    // The first pass has its page, yet its caller still waits, because the calls made meanwhile
    // require another pass.
    EXPECT_FALSE(first.isFinished());
    // The second pass fails where the first succeeded, so the results below show which pass the
    // callers were given.
    pages.waiting[1].setException(std::make_exception_ptr(
        http::RequestFailure(http::RequestFailure::Kind::ConnectionError, QStringLiteral("down"))));
    ASSERT_TRUE(test::spinUntil([&] { return first.isFinished(); }));
    later.append(first);
    for (const async::Future<ChatSyncResult> &caller : later) {
        ASSERT_TRUE(test::spinUntil([&] { return caller.isFinished(); }));
        EXPECT_EQ(caller.result(), ChatSyncResult::unreachable);
    }
    EXPECT_EQ(pages.asked.size(), 2);
    EXPECT_TRUE(goneCalls.isEmpty());

    // The next sync is a pull of its own.
    pages.hold = false;
    EXPECT_EQ(await(syncer.sync(L, C)), ChatSyncResult::synced);
    EXPECT_EQ(pages.asked.size(), 3);
}

TEST_F(ChatSyncerTest, aPassThatFindsTheConversationGoneRunsNoMorePasses)
{
    givenRecord(true, false, 5);
    pages.hold = true;
    auto first = async::toFuture(syncer.sync(L, C));
    ASSERT_TRUE(test::spinUntil([&] { return pages.waiting.size() == 1; }));
    auto second = async::toFuture(syncer.sync(L, C));
    pages.waiting[0].setException(std::make_exception_ptr(notFound(R"({"error":"CHAT_NOT_FOUND"})")));
    ASSERT_TRUE(test::spinUntil([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_EQ(first.result(), ChatSyncResult::gone);
    EXPECT_EQ(second.result(), ChatSyncResult::gone);
    EXPECT_EQ(pages.asked.size(), 1);
    // Two callers share the gone result, but the callback runs once.
    EXPECT_EQ(goneCalls, QStringList { L + u'/' + C });

    // Any other 404 is only unreachable.
    pages.hold = false;
    // The return type is spelled out because a lambda that only throws would otherwise return void
    // and not fit the answer.
    pages.answer = [](const QString &) -> ChatHistoryPage { throw notFound(R"({"error":"NOT_FOUND"})"); };
    EXPECT_EQ(await(syncer.sync(L, C)), ChatSyncResult::unreachable);
    EXPECT_EQ(goneCalls.size(), 1);
}

TEST_F(ChatSyncerTest, adoptingLegacyRowsTakesTheWholeHistoryAndNeverCallsGone)
{
    disk->seed(L, std::nullopt, asked(QStringLiteral("msg_1"), 1));
    pages.answer = [](const QString &after) {
        if (after == u"msg_0")
            return pageOf({ "msg_1" }, true, QStringLiteral("msg_1"));
        return pageOf({ "msg_3" });
    };
    EXPECT_EQ(await(syncer.adoptLegacy(L, C)), ChatSyncResult::synced);
    EXPECT_EQ(pages.asked, (QStringList { "msg_0", "msg_1" }));
    EXPECT_FALSE(await(store.hasLegacy(L)));
    // The legacy row and the two server rows end up as two rows, not three.
    EXPECT_EQ(await(store.read(C)).size(), 2);

    pages.asked.clear();
    pages.answer = [](const QString &) -> ChatHistoryPage { throw notFound(R"({"error":"CHAT_NOT_FOUND"})"); };
    // For an adoption, gone is only a result; the callback stays silent.
    EXPECT_EQ(await(syncer.adoptLegacy(L, QStringLiteral("conv-2"))), ChatSyncResult::gone);
    EXPECT_TRUE(goneCalls.isEmpty());
}

TEST(HighestMessageNumber, onlyServerMessageIdsCount)
{
    // Ids compare as numbers, so msg_12 beats msg_7, which text order would put last. Without a
    // server id the result is empty rather than 0.
    const auto highest = [](QStringList ids) { return highestMessageNumber(pageOf(ids).messages); };
    EXPECT_EQ(highest({ "msg_3", "msg_12", "msg_7" }), 12);
    EXPECT_EQ(highest({ "msg_3", "msg_x", "local-9", "msg_", "msg_-30", "12" }), 3);
    EXPECT_EQ(highest({ "abc" }), std::nullopt);
    EXPECT_EQ(highest({}), std::nullopt);
}

} // namespace
} // namespace tavoni
