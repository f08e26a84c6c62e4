/*
 * Checks DatabaseChatDisk against an opened local database. Rows and records go in through putRows
 * and putRecord with a write gate, and come back either through the disk's own loaders or as raw
 * entities, which separates what is stored from how it is decoded. A successful putRows fills in
 * the row's databaseId, and the fixture's helpers rely on that id to find the row again. The later
 * tests cover writes that must leave nothing behind, the lookup queries and the deletions.
 */
#include "app/services/chat/database_chat_disk.h"

#include "app/data/chat_conversation_entity.h"
#include "app/data/chat_message_entity.h"
#include "app/data/local_database.h"
#include "app/services/session/purged_lectures.h"
#include "platform/time/iso8601.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni::test {
namespace {

// A gate that lets every write through, for tests that are not about the gate.
const ChatWriteGate open = [] { return true; };

// The second is an offset from a fixed base time, so tests choose which row is newer by passing a
// larger number.
ChatMessage question(const QString &text, qint64 second)
{
    ChatMessage row;
    row.role = QStringLiteral("user");
    row.content = text;
    row.createdAt = time::Instant::fromSeconds(1'700'000'000 + second);
    return row;
}

ChatMessage answer(const QString &text, qint64 second)
{
    ChatMessage row = question(text, second);
    row.role = QStringLiteral("assistant");
    return row;
}

class DatabaseChatDiskTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before the database is opened.
        LocalDatabaseTest::SetUp();
        initialized();
    }

    // Asks for the instance on each call instead of keeping a reference, since one test closes the
    // database and opens it again.
    db::Database &database() { return LocalDatabase::instance(); }

    // Reads the stored columns without the disk's decoding. The row must already have been
    // written, because neither its id nor the lookup is checked here.
    ChatMessageEntity entityOf(const StoredRow &row)
    {
        return *database().collection<ChatMessageEntity>().get(*row.databaseId);
    }

    // Hands back the same shared row, not a copy, now carrying the databaseId that putRows gave
    // it.
    StoredRowPtr written(StoredRowPtr row)
    {
        await(disk.putRows({ row }, open));
        return row;
    }

    // Goes through the disk's loader, so the result has been decoded from the database. The row
    // needs a conversation id, as value() throws without one; a row that is not found gives null.
    StoredRowPtr loadedBack(const StoredRow &row)
    {
        const StoredRows rows = await(disk.loadConversation(row.conversationId.value()));
        for (const StoredRowPtr &loaded : rows) {
            if (loaded->databaseId == row.databaseId)
                return loaded;
        }
        return nullptr;
    }

    DatabaseChatDisk disk;
};

TEST_F(DatabaseChatDiskTest, EveryFieldOfARowReadsBackAsWritten)
{
    ChatMessage message = answer(QStringLiteral("답"), 1);
    message.id = QStringLiteral("msg_4");
    message.finishReason = QStringLiteral("local_incomplete");
    message.clientId = QStringLiteral("c1");
    message.questionId = std::nullopt;
    message.generation = ChatGeneration::Incomplete;
    // The two sources fill different fields, so fields left unset must come back unset as well.
    message.sources = { ChatSource { .sourceKind = "book", .firstPage = 2, .printedLabel = "ii", .rank = 1 },
        ChatSource { .rank = 2, .lectureId = "l", .startSeconds = 30 } };
    message.missingLectures = { { "l2", "세포" } };
    message.suggestedQuestions = { QStringLiteral("왜?") };
    // The question carries the fields the answer above leaves alone: delivery, the reason for not
    // being sent, attempt and scope.
    ChatMessage ask = question(QStringLiteral("질문"), 0);
    ask.delivery = ChatDelivery::NotSent;
    ask.notSentReason = ChatNotSentReason::NotReached;
    ask.attempt = 3;
    ask.scope = ChatScope::folder("f", "생물");

    for (const ChatMessage &m : { message, ask }) {
        const StoredRowPtr row = written(makeStoredRow(QStringLiteral("L1"), QStringLiteral("conv"), m));
        ASSERT_TRUE(row->databaseId);
        const StoredRowPtr back = loadedBack(*row);
        ASSERT_TRUE(back);
        // Comparing whole messages also catches a field that comes back set although it was never
        // written.
        EXPECT_EQ(back->message, m);
        EXPECT_EQ(back->lectureKey, QStringLiteral("L1"));
    }
}

TEST_F(DatabaseChatDiskTest, EnumsAreStoredByNameAndUnknownNamesReadAsTheirFallbacks)
{
    ChatMessage ask = question(QStringLiteral("q"), 0);
    ask.delivery = ChatDelivery::Unconfirmed;
    ask.notSentReason = ChatNotSentReason::Rate;
    const StoredRowPtr row = written(makeStoredRow(QStringLiteral("L1"), QStringLiteral("conv"), ask));
    EXPECT_EQ(entityOf(*row).delivery, QStringLiteral("unconfirmed"));
    EXPECT_EQ(entityOf(*row).reason, QStringLiteral("rate"));

    // Starts from a valid stored entity and keeps its id, so saving it replaces the row and
    // loadedBack finds the altered version.
    ChatMessageEntity odd = entityOf(*row);
    odd.delivery = QStringLiteral("lost");
    odd.generation = QStringLiteral("thinking");
    odd.reason = QStringLiteral("busy");
    odd.finishReason = QString();
    // The closing bracket is missing, so the text does not parse and the sources read as an empty
    // list.
    odd.sourcesJson = QStringLiteral("[{\"rank\":1}");
    // This is valid JSON, but an object where a list is expected, and it also reads as empty.
    odd.missingJson = QStringLiteral("{\"lecture_id\":\"l\"}");
    // A bad element costs only itself: the number 1 is dropped and " a " is trimmed, which leaves
    // just "a".
    odd.suggestedJson = QStringLiteral("[1,\" a \"]");
    // A blank folder id keeps the folder scope but without an id.
    odd.scopeJson = QStringLiteral("{\"kind\":\"folder\",\"folder_id\":\"\"}");
    stored(odd);
    const ChatMessage back = loadedBack(*row)->message;
    EXPECT_EQ(back.delivery, ChatDelivery::Sent);
    EXPECT_EQ(back.generation, ChatGeneration::Done);
    // Delivery and generation fall back to a default value, but an unknown reason reads as no
    // reason at all.
    EXPECT_EQ(back.notSentReason, std::nullopt);
    EXPECT_EQ(back.finishReason, std::nullopt);
    EXPECT_TRUE(back.sources.isEmpty());
    EXPECT_TRUE(back.missingLectures.isEmpty());
    EXPECT_EQ(back.suggestedQuestions, QStringList { QStringLiteral("a") });
    EXPECT_EQ(back.scope, ChatScope::folder(std::nullopt));

    // A scope of this kind is dropped altogether, unlike the folder with a blank id.
    odd.scopeJson = QStringLiteral("{\"kind\":\"lecture\"}");
    stored(odd);
    EXPECT_EQ(loadedBack(*row)->message.scope, std::nullopt);
}

TEST_F(DatabaseChatDiskTest, AttemptZeroAndEmptyListsAreStoredAsNull)
{
    ChatMessage ask = question(QStringLiteral("q"), 0);
    ask.attempt = 1;
    const StoredRowPtr asked = written(makeStoredRow(QStringLiteral("L1"), QStringLiteral("conv"), ask));
    const StoredRowPtr answered
        = written(makeStoredRow(QStringLiteral("L1"), QStringLiteral("conv"), answer(QString(), 0)));
    EXPECT_EQ(entityOf(*asked).attempt, 1);
    const ChatMessageEntity fresh = entityOf(*answered);
    // Zero is stored as null and null reads back as zero, so the round trip holds although the
    // column is empty.
    EXPECT_EQ(fresh.attempt, std::nullopt);
    EXPECT_EQ(fresh.sourcesJson, std::nullopt);
    EXPECT_EQ(fresh.missingJson, std::nullopt);
    EXPECT_EQ(fresh.suggestedJson, std::nullopt);
    EXPECT_EQ(fresh.scopeJson, std::nullopt);
    EXPECT_EQ(loadedBack(*answered)->message.attempt, 0);
}

TEST_F(DatabaseChatDiskTest, AUnifiedRowAndRecordAreStoredWithoutLecture)
{
    const StoredRowPtr row
        = written(makeStoredRow(QString(kUnifiedChatKey), QStringLiteral("u1"), question(QStringLiteral("q"), 0)));
    await(disk.putRecord(ChatConvRecord { QStringLiteral("u1"), QString(kUnifiedChatKey) }, open));
    // The unified key exists only in memory. The column stays null, and loading turns the missing
    // lecture of a row with a conversation back into the key.
    EXPECT_EQ(entityOf(*row).lectureId, std::nullopt);
    EXPECT_EQ(loadedBack(*row)->lectureKey, QString(kUnifiedChatKey));

    const std::optional<ChatConversationEntity> record = ChatConversationQueries::record(database(), "u1");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->lectureId, std::nullopt);
    // With no lecture to go by, a unified record is marked by its kind; the lecture record below
    // leaves the kind null.
    EXPECT_EQ(record->kind, QStringLiteral("unified"));
    EXPECT_EQ(await(disk.loadRecord(QStringLiteral("u1")))->lectureKey, QString(kUnifiedChatKey));

    await(disk.putRecord(ChatConvRecord { QStringLiteral("c1"), QStringLiteral("L1") }, open));
    EXPECT_EQ(ChatConversationQueries::record(database(), "c1")->kind, std::nullopt);
}

TEST_F(DatabaseChatDiskTest, ARowWrittenTwiceIsOneRowAndARecordWrittenTwiceIsOneRecord)
{
    const StoredRowPtr row
        = written(makeStoredRow(QStringLiteral("L1"), QStringLiteral("c1"), question(QStringLiteral("q"), 0)));
    const std::optional<qint64> id = row->databaseId;
    // Only the message is replaced. The row keeps its databaseId, which makes the next write an
    // update instead of a second row.
    row->message = row->message.copyWith({ .content = QStringLiteral("q2") });
    written(row);
    EXPECT_EQ(row->databaseId, id);
    EXPECT_EQ(count<ChatMessageEntity>(), 1);
    EXPECT_EQ(entityOf(*row).content, QStringLiteral("q2"));

    await(disk.putRecord(ChatConvRecord { QStringLiteral("c1"), QStringLiteral("L1") }, open));
    // The caller passes no database id for a record, so the second write has to find the first by
    // its conversation id. The later values win.
    await(disk.putRecord(ChatConvRecord { "c1", "L1", true, false, 7 }, open));
    EXPECT_EQ(count<ChatConversationEntity>(), 1);
    EXPECT_EQ(await(disk.loadRecord(QStringLiteral("c1"))), (ChatConvRecord { "c1", "L1", true, false, 7 }));
}

TEST_F(DatabaseChatDiskTest, RowsOfPurgedLecturesAreSkippedAndKeepNoId)
{
    const StoredRowPtr purged
        = makeStoredRow(QStringLiteral("purged-disk"), QStringLiteral("c1"), question(QStringLiteral("q"), 0));
    const StoredRowPtr kept
        = makeStoredRow(QStringLiteral("L1"), QStringLiteral("c2"), question(QStringLiteral("q"), 0));
    // The mark is made through a static call and is not undone here, hence a lecture key that no
    // other test in this suite uses.
    PurgedLectures::mark(QStringLiteral("purged-disk"));
    // Both rows go in one call to show that a purged lecture drops its own row without losing the
    // rest of the batch.
    await(disk.putRows({ purged, kept }, open));
    await(disk.putRecord(ChatConvRecord { QStringLiteral("c1"), QStringLiteral("purged-disk") }, open));
    // The missing id is how a caller can tell that the row was not stored.
    EXPECT_EQ(purged->databaseId, std::nullopt);
    EXPECT_TRUE(kept->databaseId);
    EXPECT_EQ(count<ChatMessageEntity>(), 1);
    EXPECT_EQ(count<ChatConversationEntity>(), 0);
}

TEST_F(DatabaseChatDiskTest, AClosedGateWritesNothing)
{
    int asked = 0;
    // Asking inside the write means the answer cannot go stale while the write is still waiting to
    // start.
    const ChatWriteGate closed = [&] {
        ++asked;
        // Only inside a write does a second one refuse to start.
        EXPECT_ANY_THROW(database().writeTxn([](db::WriteTxn &) {})) << "the gate is asked inside the write";
        return false;
    };
    const StoredRowPtr row
        = makeStoredRow(QStringLiteral("L1"), QStringLiteral("c1"), question(QStringLiteral("q"), 0));
    await(disk.putRows({ row }, closed));
    await(disk.putRecord(ChatConvRecord { QStringLiteral("c1"), QStringLiteral("L1") }, closed));
    // Once for putRows and once for putRecord.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(row->databaseId, std::nullopt);
    EXPECT_EQ(count<ChatMessageEntity>(), 0);
    EXPECT_EQ(count<ChatConversationEntity>(), 0);
}

TEST_F(DatabaseChatDiskTest, AClosedDatabaseWritesNothingAndFindsNothing)
{
    const StoredRowPtr row
        = makeStoredRow(QStringLiteral("L1"), QStringLiteral("c1"), question(QStringLiteral("q"), 0));
    // From here each call must finish quietly: writes and deletions do nothing, and loads return
    // their empty value instead of throwing.
    LocalDatabase::close();
    await(disk.putRows({ row }, open));
    await(disk.putRecord(ChatConvRecord { QStringLiteral("c1"), QStringLiteral("L1") }, open));
    await(disk.deleteRows({ 1 }));
    await(disk.deleteConversation(QStringLiteral("c1")));
    await(disk.deleteLecture(QStringLiteral("L1")));
    EXPECT_EQ(row->databaseId, std::nullopt);
    EXPECT_EQ(await(disk.loadRecord(QStringLiteral("c1"))), std::nullopt);
    EXPECT_TRUE(await(disk.loadConversation(QStringLiteral("c1"))).isEmpty());
    EXPECT_TRUE(await(disk.loadLegacy(QStringLiteral("L1"))).isEmpty());
    EXPECT_TRUE(await(disk.loadUnresolved()).isEmpty());
    EXPECT_TRUE(await(disk.unifiedConversationIds()).isEmpty());
    EXPECT_EQ(await(disk.latestConversationId(QStringLiteral("L1"))), std::nullopt);

    // Counting needs an open database again, and would also show a write that had been held back
    // until the next opening.
    initialized();
    EXPECT_EQ(count<ChatMessageEntity>(), 0);
    EXPECT_EQ(count<ChatConversationEntity>(), 0);
}

TEST_F(DatabaseChatDiskTest, QueriesFindLegacyUnresolvedUnifiedAndNewestRows)
{
    ChatMessage sending = question(QStringLiteral("q"), 5);
    sending.delivery = ChatDelivery::Sending;
    // The legacy row is the newest of all at second 9 but has no conversation, so the latest
    // conversation of L1 must be c2 at second 7, ahead of c1 at second 5.
    const StoredRowPtr legacy = makeStoredRow(QStringLiteral("L1"), std::nullopt, question(QStringLiteral("old"), 9));
    await(disk.putRows({ legacy, makeStoredRow(QStringLiteral("L1"), QStringLiteral("c1"), sending),
                           makeStoredRow(QStringLiteral("L1"), QStringLiteral("c2"), question(QStringLiteral("q"), 7)),
                           makeStoredRow(QString(kUnifiedChatKey), QStringLiteral("u-rows"), answer("a", 1)) },
        open));
    await(disk.putRecord(ChatConvRecord { QStringLiteral("u-record"), QString(kUnifiedChatKey) }, open));

    const StoredRows legacyRows = await(disk.loadLegacy(QStringLiteral("L1")));
    ASSERT_EQ(legacyRows.size(), 1);
    EXPECT_EQ(legacyRows[0]->databaseId, legacy->databaseId);
    const StoredRows unresolved = await(disk.loadUnresolved());
    // Of the four rows, only the one still marked as sending counts as unresolved.
    ASSERT_EQ(unresolved.size(), 1);
    EXPECT_EQ(unresolved[0]->conversationId, QStringLiteral("c1"));
    // One id is known only from a record and the other only from a row, so the lookup has to
    // combine both sources.
    EXPECT_EQ(await(disk.unifiedConversationIds()), (QStringList { "u-record", "u-rows" }));
    EXPECT_EQ(await(disk.latestConversationId(QStringLiteral("L1"))), QStringLiteral("c2"));
}

TEST_F(DatabaseChatDiskTest, DeletionsTakeRowsConversationsAndLectures)
{
    const StoredRowPtr a = makeStoredRow(QStringLiteral("L1"), QStringLiteral("c1"), question(QStringLiteral("a"), 0));
    const StoredRowPtr b = makeStoredRow(QStringLiteral("L1"), QStringLiteral("c1"), question(QStringLiteral("b"), 1));
    const StoredRowPtr c = makeStoredRow(QStringLiteral("L1"), QStringLiteral("c2"), question(QStringLiteral("c"), 2));
    const StoredRowPtr d = makeStoredRow(QStringLiteral("L2"), QStringLiteral("c3"), question(QStringLiteral("d"), 3));
    await(disk.putRows({ a, b, c, d }, open));
    // Wrapping the literal in QLatin1String makes the comparison go by text; two plain char
    // pointers would be compared by address.
    for (const char *id : { "c1", "c2", "c3" })
        await(disk.putRecord(ChatConvRecord { id, id == QLatin1String("c3") ? "L2" : "L1" }, open));

    // Four rows shrink to three here, to two with conversation c1 and to one with lecture L1. The
    // records go from three to two to one, which leaves only c3 of lecture L2.
    await(disk.deleteRows({ *a->databaseId }));
    EXPECT_EQ(await(disk.loadConversation(QStringLiteral("c1"))).size(), 1);
    await(disk.deleteConversation(QStringLiteral("c1")));
    EXPECT_TRUE(await(disk.loadConversation(QStringLiteral("c1"))).isEmpty());
    EXPECT_EQ(await(disk.loadRecord(QStringLiteral("c1"))), std::nullopt);
    await(disk.deleteLecture(QStringLiteral("L1")));
    EXPECT_EQ(count<ChatMessageEntity>(), 1);
    EXPECT_EQ(count<ChatConversationEntity>(), 1);
    EXPECT_TRUE(await(disk.loadRecord(QStringLiteral("c3"))));
}

} // namespace
} // namespace tavoni::test
