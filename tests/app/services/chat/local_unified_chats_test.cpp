/*
 * Checks the list of chats that LocalUnifiedChats derives from the rows in a ChatStore, and the
 * title cut from a question. A test puts rows on the fixture's disk or writes them through the
 * store, then compares what read() gives. As read() returns at once, rows seeded on the disk must
 * be loaded first, which lines() does. Changes in the store reach the list without another load,
 * while a reset empties it until the next one.
 */
#include "app/services/chat/local_unified_chats.h"

#include "app/models/chat/chat_keys.h"
#include "tests/app/services/chat/chat_store_fixture.h"
#include "tests/support/qt_printers.h"

namespace tavoni::test {
namespace {

const QString U = QString(kUnifiedChatKey);

class LocalUnifiedChatsTest : public ChatStoreTest
{
protected:
    QList<LocalUnifiedLine> lines()
    {
        await(chats.ensureLoaded());
        return chats.read();
    }

    // Built on the store of the base fixture, which is constructed before this member and
    // destroyed after it.
    LocalUnifiedChats chats { store };
};

TEST(LocalUnifiedTitle, SqueezesBlanksAndCutsAtFortyCodePoints)
{
    const QString forty = QString(40, QLatin1Char('a'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one code point, two UTF-16 units
    // The limit counts code points: 40 emoji are 80 UTF-16 units and still fit, and the 41st
    // character is replaced by an ellipsis. The wide blank U+3000 becomes one plain space, and the
    // trailing U+FEFF is dropped like a blank.
    const struct
    {
        QString question;
        QString title;
    } cases[] = {
        { forty, forty },
        { forty + "b", forty + "…" },
        { "  세포 \t\n 분열\u3000이란\uFEFF ", "세포 분열 이란" },
        { emoji.repeated(40), emoji.repeated(40) },
        { emoji.repeated(41), emoji.repeated(40) + "…" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(localUnifiedTitle(c.question), c.title) << c.question.toStdString();
}

TEST_F(LocalUnifiedChatsTest, LinesComeFromTheRowsNewestFirst)
{
    ChatMessage first = asked("  첫 질문  ", 1, "c1");
    ChatMessage later = asked("둘째", 2, "c2");
    // The expected scope is this one, although the question at 3 is newer.
    later.scope = ChatScope::folder("f", "생물");
    disk->seed(U, QStringLiteral("older"), first);
    disk->seed(U, QStringLiteral("older"), answered("답", 1, "c1"));
    disk->seed(U, QStringLiteral("older"), later);
    disk->seed(U, QStringLiteral("older"), asked("셋째", 3, "c3"));
    disk->seed(U, QStringLiteral("newer"), answered("답만", 10));
    // A record without rows must give no line.
    disk->records.insert(QStringLiteral("record-only"), ChatConvRecord { "record-only", U });
    // A chat under a lecture's key is left out too; at 20 it would otherwise come first.
    disk->seed(QStringLiteral("L1"), QStringLiteral("lecture"), asked("강의", 20));

    const QList<LocalUnifiedLine> read = lines();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].conversation.id, QStringLiteral("newer"));
    EXPECT_EQ(read[0].conversation.title, QStringLiteral("답만")) << "no question: the first row";
    EXPECT_EQ(read[0].conversation.messageCount, 1);
    const ChatConversation &older = read[1].conversation;
    EXPECT_EQ(older.title, QStringLiteral("첫 질문"));
    EXPECT_EQ(older.messageCount, 4);
    EXPECT_EQ(older.updatedAt, at(3));
    EXPECT_EQ(older.scope, ChatScope::folder("f", "생물"));
    EXPECT_EQ(older.kind, QStringLiteral("unified"));
    EXPECT_TRUE(older.lectureIds.isEmpty());
    EXPECT_FALSE(older.pinned);
    EXPECT_EQ(older.purgeAt, std::nullopt);
}

TEST_F(LocalUnifiedChatsTest, AGoneChatLeavesTheLinesAndTheChangeIsAnnounced)
{
    disk->seed(U, QStringLiteral("u1"), asked("q", 1, "c1"));
    ASSERT_EQ(lines().size(), 1);
    // Runs what the load has posted before the counter is connected, so that only the drop is
    // counted.
    async::runPostedTurns();
    int changes = 0;
    QObject::connect(&store, &ChatStore::unifiedChanged, &store, [&] { ++changes; });
    await(store.dropConversation(epoch(), QStringLiteral("u1"), false));
    async::runPostedTurns();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(chats.read().isEmpty());
}

TEST_F(LocalUnifiedChatsTest, AfterSignOutTheLinesStayEmptyUntilLoadedAgain)
{
    disk->seed(U, QStringLiteral("u1"), asked("q", 1, "c1"));
    ASSERT_EQ(lines().size(), 1);
    store.reset();
    EXPECT_TRUE(chats.read().isEmpty());
    // The reset emptied memory only; the row is still on the disk, so loading brings the line
    // back.
    EXPECT_EQ(lines().size(), 1);
}

TEST_F(LocalUnifiedChatsTest, AChatStartedHereIsPhoneOnly)
{
    await(store.createConversation(store.accountEpoch(), QStringLiteral("u1"), U));
    await(store.addTurn("c1", "q", QStringLiteral("u1"), at(1), epoch(), U, ChatScope::all()));
    // Reads without lines(), as the store already holds the turn it has just added.
    const QList<LocalUnifiedLine> read = chats.read();
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(read[0].phoneOnly);
    EXPECT_TRUE(chats.awaitingConfirm().isEmpty());
}

} // namespace
} // namespace tavoni::test
