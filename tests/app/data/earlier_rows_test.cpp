/*
 * Checks that the current entities give defined values for columns that were never written, and
 * that embedded JSON of the wrong shape reads as nothing. The first test stores rows through
 * schemas that declare only an id, lets that database go, opens the same folder with the full
 * schemas and reads each row back by the id it was given. The second walks a table of texts
 * through the JSON readers.
 */
#include "tests/app/data/entities_b_support.h"
#include "tests/app/data/id_only_rows.h"

#include "app/data/embedded_json.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavoni::test {
namespace {

using BareMessage = IdOnlyRow<"ChatMessageEntity">;
using BareConversation = IdOnlyRow<"ChatConversationEntity", "localId">;
using BareQuizSet = IdOnlyRow<"QuizSessionEntity">;
using BareNote = IdOnlyRow<"WrongAnswerEntity">;
using BareStudyCheck = IdOnlyRow<"StudyCheckEntity">;
using BareAttempt = IdOnlyRow<"SelfCheckAttemptEntity">;
using BareSummary = IdOnlyRow<"BookChapterSummaryEntity">;
using BareOverview = IdOnlyRow<"BookOverviewEntity">;
using BareEvent = IdOnlyRow<"AudioPlayEventEntity">;
using BareProfile = IdOnlyRow<"UserProfileEntity">;

class EarlierRowsTest : public EntitiesTest
{
protected:
    // Uses EXPECT because ASSERT needs a void function. A row that is not found is reported and a
    // default entity returned, so the caller goes on.
    template<typename E> E readBack(std::int64_t id)
    {
        const std::optional<E> row = current->collection<E>().get(id);
        EXPECT_TRUE(row);
        return row.value_or(E {});
    }

    // A folder of its own: the fixture's database already holds every column.
    QTemporaryDir history;
    std::unique_ptr<db::Database> current;
};

TEST_F(EarlierRowsTest, RowsStoredBeforeTheirColumnsExistedReadTheAbsentValues)
{
    std::vector<std::int64_t> ids;
    {
        // Lives only in this block, so the file is released before the full schemas open the same
        // folder.
        const auto earlier
            = open({ &BareMessage::schema(), &BareConversation::schema(), &BareQuizSet::schema(), &BareNote::schema(),
                       &BareStudyCheck::schema(), &BareAttempt::schema(), &BareSummary::schema(),
                       &BareOverview::schema(), &BareEvent::schema(), &BareProfile::schema() },
                history.path());
        // The order fixes the indexes used below: ids[0] is the message, ids[9] the profile.
        ids = { storeIdOnlyRow<BareMessage>(*earlier), storeIdOnlyRow<BareConversation>(*earlier),
            storeIdOnlyRow<BareQuizSet>(*earlier), storeIdOnlyRow<BareNote>(*earlier),
            storeIdOnlyRow<BareStudyCheck>(*earlier), storeIdOnlyRow<BareAttempt>(*earlier),
            storeIdOnlyRow<BareSummary>(*earlier), storeIdOnlyRow<BareOverview>(*earlier),
            storeIdOnlyRow<BareEvent>(*earlier), storeIdOnlyRow<BareProfile>(*earlier) };
    }
    current = open(entitySchemas(), history.path());

    const auto message = readBack<ChatMessageEntity>(ids[0]);
    EXPECT_EQ(message.content, QString());
    EXPECT_EQ(message.role, QString());
    EXPECT_EQ(message.createdAt, time::Instant {});
    // These columns are read through helpers that replace an absent value: attempt 0, no delivery,
    // and the unified chat key for the lecture.
    EXPECT_EQ(readAttempt(message.attempt), 0);
    EXPECT_EQ(readDelivery(message.delivery), std::nullopt);
    EXPECT_EQ(readChatLectureKey(message.lectureId), kUnifiedChatKey);
    EXPECT_TRUE(readJsonArray(message.sourcesJson).isEmpty());
    EXPECT_FALSE(readJsonObject(message.scopeJson));

    const auto conversation = readBack<ChatConversationEntity>(ids[1]);
    EXPECT_FALSE(conversation.gone);
    EXPECT_FALSE(conversation.onServer);
    EXPECT_EQ(conversation.syncedUpTo, std::nullopt);

    EXPECT_EQ(readBack<QuizSessionEntity>(ids[2]).createdAt, time::Instant {});
    const auto note = readBack<WrongAnswerEntity>(ids[3]);
    // Reads as the smallest 64-bit integer, so an index that was never stored cannot pass for
    // question 0.
    EXPECT_EQ(note.questionIndex, kMissingNumber);
    EXPECT_EQ(note.createdAt, std::nullopt);
    EXPECT_TRUE(readBack<StudyCheckEntity>(ids[4]).checkedIndices.isEmpty());
    EXPECT_FALSE(readBack<SelfCheckAttemptEntity>(ids[5]).isCorrect);

    const auto summary = readBack<BookChapterSummaryEntity>(ids[6]);
    EXPECT_EQ(summary.chapterNo, kMissingNumber);
    EXPECT_EQ(summary.summaryStamp, std::nullopt);
    const auto overview = readBack<BookOverviewEntity>(ids[7]);
    EXPECT_EQ(overview.partsJson, QString());
    EXPECT_EQ(overview.updatedAt, std::nullopt);
    EXPECT_EQ(overview.chaptersStamp, std::nullopt);

    const auto event = readBack<AudioPlayEventEntity>(ids[8]);
    EXPECT_EQ(event.playedDurationSeconds, kMissingNumber);
    EXPECT_FALSE(event.sentToServer);
    const auto profile = readBack<UserProfileEntity>(ids[9]);
    // NaN is unequal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(profile.quizAccuracyPct));
    EXPECT_EQ(profile.role, QString());
}

TEST(EmbeddedJsonTest, StoredTextsThatAreNotTheExpectedShapeReadAsNothing)
{
    struct Case
    {
        std::optional<QString> stored;
        qsizetype arrayItems;
        bool isObject;
    };
    // Neither reader fails on bad text: the unclosed array gives 0 items and no object, and the
    // valid object gives 0 items but an object. The last array counts 2, so items that are not
    // objects are kept.
    const std::vector<Case> cases {
        { std::nullopt, 0, false },
        { QString(), 0, false },
        { QStringLiteral("[{\"rank\":1}"), 0, false },
        { QStringLiteral("{\"kind\":\"all\"}"), 0, true },
        { QStringLiteral("\"text\""), 0, false },
        { QStringLiteral("[{\"rank\":1},\"x\"]"), 2, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(readJsonArray(c.stored).size(), c.arrayItems);
        EXPECT_EQ(readJsonObject(c.stored).has_value(), c.isObject);
    }
    EXPECT_EQ(jsonArrayOrNone(QJsonArray { QStringLiteral("왜?") }), QStringLiteral("[\"왜?\"]"));
    // An empty array becomes no value rather than the text "[]".
    EXPECT_EQ(jsonArrayOrNone(QJsonArray()), std::nullopt);
}

} // namespace
} // namespace tavoni::test
