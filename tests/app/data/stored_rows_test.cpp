/*
 * Checks how the current entities read rows that lack columns, how writes with a missing required
 * field are refused, and how embedded JSON texts are read. The first test is driven by a table:
 * each entry knows an id-only schema, how to store a row through it and what the current entity
 * should read from that row. All entries share one old database, which is closed and reopened with
 * the current schemas before anything is read. The JSON test needs no database and covers the
 * helpers that the chat checks in the table also use.
 */
#include "tests/app/data/collections_fixture.h"
#include "tests/app/data/id_only_rows.h"

#include "app/data/embedded_json.h"

#include <QJsonArray>

#include <cmath>
#include <functional>

namespace tavoni::test {
namespace {

/// A collection as the earliest build stored it (the id alone) and what its current entity reads from such a row.
struct EarlierRow
{
    // Points at the schema object that Earlier::schema() refers to; the table does not own it.
    const db::CollectionSchema *earlier;
    // Returns the id of the new row, which is later handed to readBack.
    std::function<std::int64_t(db::Database &)> store;
    // Runs against the reopened database and makes the checks itself, so it returns nothing.
    std::function<void(const db::Database &, std::int64_t)> readBack;
};

// Hides both row types behind plain functions, so entries for different entities fit in one array.
// E and Earlier are named by the caller, since Earlier appears in no parameter and E cannot be
// deduced from a lambda.
template<typename E, typename Earlier> EarlierRow readsBack(std::function<void(const E &)> expect)
{
    // expect is copied into the lambda because the parameter is gone once this function returns,
    // long before the row is read.
    return { &Earlier::schema(), &storeIdOnlyRow<Earlier>, [expect](const db::Database &current, std::int64_t id) {
                const std::optional<E> row = current.collection<E>().get(id);
                // Leaves only this lambda when it fails, so a missing row does not keep the other
                // collections from being checked.
                ASSERT_TRUE(row);
                expect(*row);
            } };
}

class StoredRowsTest : public CollectionsTest
{
protected:
    // A folder of its own: the fixture's database already holds every column.
    QTemporaryDir history;
};

TEST_F(StoredRowsTest, RowsStoredBeforeTheirColumnsExistedReadTheAbsentValuesNotTheDefaults)
{
    // The position in this array matters: the ids collected below are matched to the entries by
    // index.
    const EarlierRow cases[] = {
        readsBack<LectureEntity, IdOnlyRow<"LectureEntity">>([](const LectureEntity &lecture) {
            // An absent number is kept apart from a real 0 or a default by reading as
            // kMissingNumber.
            EXPECT_EQ(lecture.durationSeconds, kMissingNumber);
            EXPECT_EQ(lecture.progressEpoch, kMissingNumber);
            // NaN compares unequal to everything, itself included, so it has to be tested with
            // isnan.
            EXPECT_TRUE(std::isnan(lecture.processProgress));
            EXPECT_TRUE(std::isnan(lecture.uploadProgress));
            // An absent time that is not optional reads as the zero instant; optional ones, such
            // as leaseExpiresAt below, read as empty.
            EXPECT_EQ(lecture.createdAt, time::Instant {});
            EXPECT_EQ(lecture.sourceType, QString());
            EXPECT_EQ(lecture.serverId, QString());
            EXPECT_FALSE(lecture.resultDownloaded);
            EXPECT_EQ(lecture.sourceEmbeddable, std::nullopt);
            EXPECT_TRUE(lecture.tags.isEmpty());
        }),
        readsBack<LectureResultEntity, IdOnlyRow<"LectureResultEntity">>([](const LectureResultEntity &result) {
            EXPECT_EQ(result.schemaVersion, kMissingNumber);
            EXPECT_EQ(result.cachedAt, time::Instant {});
            // With every column absent, the result must count as incomplete.
            EXPECT_FALSE(result.isComplete());
        }),
        readsBack<FolderEntity, IdOnlyRow<"FolderEntity">>(
            [](const FolderEntity &folder) { EXPECT_EQ(folder.sortOrder, kMissingNumber); }),
        readsBack<MediaUploadJobEntity, IdOnlyRow<"MediaUploadJobEntity">>([](const MediaUploadJobEntity &job) {
            EXPECT_EQ(job.uploadedChunks, kMissingNumber);
            EXPECT_EQ(job.sessionGeneration, kMissingNumber);
            EXPECT_EQ(job.uploadState, QString());
            // The required bool falls back to false, while the optional completionStarted can
            // still say that nothing was stored.
            EXPECT_FALSE(job.forceReprocess);
            EXPECT_EQ(job.completionStarted, std::nullopt);
            EXPECT_EQ(job.extractionProgress, std::nullopt);
            EXPECT_EQ(job.leaseExpiresAt, std::nullopt);
        }),
        readsBack<MediaAssetEntity, IdOnlyRow<"MediaAssetEntity">>([](const MediaAssetEntity &asset) {
            EXPECT_EQ(asset.revision, kMissingNumber);
            // Reading the default state here would make an asset whose state was never recorded
            // look usable.
            EXPECT_EQ(asset.deletionState, QString()) << "an asset of unknown state is not usable";
        }),
        readsBack<ChatMessageEntity, IdOnlyRow<"ChatMessageEntity">>([](const ChatMessageEntity &message) {
            EXPECT_EQ(message.content, QString());
            EXPECT_EQ(message.role, QString());
            EXPECT_EQ(message.createdAt, time::Instant {});
            // Chat columns are read through helpers that give an absent value its meaning: attempt
            // 0, no known delivery state, and the unified chat's key in place of a lecture id.
            EXPECT_EQ(readAttempt(message.attempt), 0);
            EXPECT_EQ(readDelivery(message.delivery), std::nullopt);
            EXPECT_EQ(readChatLectureKey(message.lectureId), kUnifiedChatKey);
            // An absent source list reads as an empty array, but an absent scope as no object, so
            // callers must handle the missing scope.
            EXPECT_TRUE(readJsonArray(message.sourcesJson).isEmpty());
            EXPECT_FALSE(readJsonObject(message.scopeJson));
        }),
        readsBack<ChatConversationEntity, IdOnlyRow<"ChatConversationEntity", "localId">>(
            [](const ChatConversationEntity &conversation) {
                // This collection's id property is called localId, which is why the row type above
                // takes a second argument.
                EXPECT_FALSE(conversation.gone);
                EXPECT_FALSE(conversation.onServer);
                EXPECT_EQ(conversation.syncedUpTo, std::nullopt);
            }),
        readsBack<QuizSessionEntity, IdOnlyRow<"QuizSessionEntity">>(
            [](const QuizSessionEntity &quizSet) { EXPECT_EQ(quizSet.createdAt, time::Instant {}); }),
        readsBack<WrongAnswerEntity, IdOnlyRow<"WrongAnswerEntity">>([](const WrongAnswerEntity &note) {
            // An absent question index must not read as 0, because 0 is the index of a real
            // question.
            EXPECT_EQ(note.questionIndex, kMissingNumber);
            // The date is optional for a wrong answer, so it reads as empty, unlike the quiz set's
            // createdAt just above, which reads as the zero instant.
            EXPECT_EQ(note.createdAt, std::nullopt);
        }),
        readsBack<StudyCheckEntity, IdOnlyRow<"StudyCheckEntity">>(
            [](const StudyCheckEntity &check) { EXPECT_TRUE(check.checkedIndices.isEmpty()); }),
        readsBack<SelfCheckAttemptEntity, IdOnlyRow<"SelfCheckAttemptEntity">>(
            [](const SelfCheckAttemptEntity &attempt) { EXPECT_FALSE(attempt.isCorrect); }),
        readsBack<BookChapterSummaryEntity, IdOnlyRow<"BookChapterSummaryEntity">>(
            [](const BookChapterSummaryEntity &summary) {
                EXPECT_EQ(summary.chapterNo, kMissingNumber);
                // An absent stamp stays empty, so it cannot be mistaken for the stamp of some real
                // content.
                EXPECT_EQ(summary.summaryStamp, std::nullopt);
            }),
        readsBack<BookOverviewEntity, IdOnlyRow<"BookOverviewEntity">>([](const BookOverviewEntity &overview) {
            EXPECT_EQ(overview.partsJson, QString());
            EXPECT_EQ(overview.updatedAt, std::nullopt);
            EXPECT_EQ(overview.chaptersStamp, std::nullopt);
        }),
        readsBack<AudioPlayEventEntity, IdOnlyRow<"AudioPlayEventEntity">>([](const AudioPlayEventEntity &event) {
            EXPECT_EQ(event.playedDurationSeconds, kMissingNumber);
            EXPECT_FALSE(event.sentToServer);
        }),
        readsBack<UserProfileEntity, IdOnlyRow<"UserProfileEntity">>([](const UserProfileEntity &profile) {
            // NaN again: an accuracy that was never stored must not show up as 0 percent.
            EXPECT_TRUE(std::isnan(profile.quizAccuracyPct));
            EXPECT_EQ(profile.role, QString());
        }),
    };
    // All the old schemas are gathered first because the database is opened once, with every
    // collection it will hold.
    std::vector<const db::CollectionSchema *> earlierSchemas;
    for (const EarlierRow &c : cases)
        earlierSchemas.push_back(c.earlier);
    std::vector<std::int64_t> ids;
    {
        // The block ends the old database's life before the folder is opened again below with the
        // full set of columns.
        const auto earlier = open(history.path(), earlierSchemas);
        for (const EarlierRow &c : cases)
            ids.push_back(c.store(*earlier));
    }

    const auto current = open(history.path());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Names the collection in every failure, since the checks themselves run inside lambdas
        // shared through readsBack.
        SCOPED_TRACE(cases[i].earlier->name.toStdString());
        cases[i].readBack(*current, ids[i]);
    }
}

TEST_F(StoredRowsTest, ARowMissingAFieldWithoutDefaultIsRefusedBeforeAnythingIsWritten)
{
    struct Case
    {
        QString property;
        // Takes the open transaction instead of starting one, so the row joins the lecture that is
        // written just before it.
        std::function<void(db::WriteTxn &)> put;
    };
    // Builds the write for one case: a complete lecture with a single field emptied by clear. The
    // three builders after it do the same for the other entities.
    auto putLecture = [&](auto clear) {
        // Copies clear, which would otherwise be a reference to a parameter that no longer exists
        // when the write runs.
        return [&, clear](db::WriteTxn &txn) {
            LectureEntity row = lecture(QStringLiteral("t1"));
            clear(row);
            database->collection<LectureEntity>().put(txn, row);
        };
    };
    auto putResult = [&](auto clear) {
        return [&, clear](db::WriteTxn &txn) {
            LectureResultEntity row = result(QStringLiteral("t1"));
            clear(row);
            database->collection<LectureResultEntity>().put(txn, row);
        };
    };
    auto putJob = [&](auto clear) {
        return [&, clear](db::WriteTxn &txn) {
            MediaUploadJobEntity row = job(QStringLiteral("media_1"));
            clear(row);
            database->collection<MediaUploadJobEntity>().put(txn, row);
        };
    };
    auto putAsset = [&](auto clear) {
        return [&, clear](db::WriteTxn &txn) {
            // The collection holds no other asset, so the id and path cannot collide and the
            // emptied field is the only thing wrong with this row.
            MediaAssetEntity row = asset(QStringLiteral("a1"), QStringLiteral("/p"));
            clear(row);
            database->collection<MediaAssetEntity>().put(txn, row);
        };
    };
    // Lists fields that have to be set by whoever stores the row. {} leaves a text null and a time
    // at zero, which the write treats as missing.
    const std::vector<Case> cases {
        { "serverId", putLecture([](auto &r) { r.serverId = {}; }) },
        { "title", putLecture([](auto &r) { r.title = {}; }) },
        { "createdAt", putLecture([](auto &r) { r.createdAt = {}; }) },
        { "status", putLecture([](auto &r) { r.status = {}; }) },
        { "scriptSegmentsJson", putResult([](auto &r) { r.scriptSegmentsJson = {}; }) },
        { "sectionsTreeJson", putResult([](auto &r) { r.sectionsTreeJson = {}; }) },
        { "cachedAt", putResult([](auto &r) { r.cachedAt = {}; }) },
        { "actionRequiredReason", putJob([](auto &r) { r.actionRequiredReason = {}; }) },
        { "deletionState", putJob([](auto &r) { r.deletionState = {}; }) },
        { "localPath", putJob([](auto &r) { r.localPath = {}; }) },
        { "localState", putJob([](auto &r) { r.localState = {}; }) },
        { "mediaJobId", putJob([](auto &r) { r.mediaJobId = {}; }) },
        { "originalDurability", putJob([](auto &r) { r.originalDurability = {}; }) },
        { "serverState", putJob([](auto &r) { r.serverState = {}; }) },
        { "sourceKind", putJob([](auto &r) { r.sourceKind = {}; }) },
        { "uploadState", putJob([](auto &r) { r.uploadState = {}; }) },
        { "createdAt", putJob([](auto &r) { r.createdAt = {}; }) },
        { "ownerUserId", putAsset([](auto &r) { r.ownerUserId = {}; }) },
        { "sourceKind", putAsset([](auto &r) { r.sourceKind = {}; }) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property.toStdString());
        try {
            database->writeTxn([&](db::WriteTxn &txn) {
                // Proof for the count at the end: this row is valid, so it can only disappear if
                // the whole transaction is undone.
                LectureEntity before = lecture(QStringLiteral("written first"));
                database->collection<LectureEntity>().put(txn, before);
                c.put(txn);
            });
            // Without this line a case that stored its incomplete row would end without catching
            // anything and look as if it had passed the check below.
            ADD_FAILURE() << "stored a row without " << c.property.toStdString();
        } catch (const db::MissingRequired &missing) {
            // Comparing the name ties the refusal to the field this case emptied.
            EXPECT_EQ(missing.property(), c.property);
        }
        // Nothing of the transaction may stay, neither the incomplete row nor the valid lecture
        // before it.
        EXPECT_EQ(count<LectureEntity>(), 0);
    }
}

TEST(EmbeddedJsonTest, StoredTextsThatAreNotTheExpectedShapeReadAsNothing)
{
    struct Case
    {
        std::optional<QString> stored;
        qsizetype arrayItems;
        bool isObject;
    };
    // Each text is read both as an array and as an object, and at most one of them may succeed.
    // The unclosed array and the bare string count as neither. The last array has 2 items although
    // one is not an object, so the items' types are left for the caller to check.
    const std::vector<Case> cases {
        { std::nullopt, 0, false },
        { QString(), 0, false },
        { QStringLiteral("[{\"rank\":1}"), 0, false },
        { QStringLiteral("{\"kind\":\"all\"}"), 0, true },
        { QStringLiteral("\"text\""), 0, false },
        { QStringLiteral("[{\"rank\":1},\"x\"]"), 2, false },
    };
    for (const Case &c : cases) {
        // An absent value gets a label of its own, so its trace differs from that of the empty
        // text after it.
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(readJsonArray(c.stored).size(), c.arrayItems);
        EXPECT_EQ(readJsonObject(c.stored).has_value(), c.isObject);
    }
    // Written without spaces and with the Korean text unescaped.
    EXPECT_EQ(jsonArrayOrNone(QJsonArray { QStringLiteral("왜?") }), QStringLiteral("[\"왜?\"]"));
    // An empty array is stored as nothing, and since nothing reads back as an empty array, the
    // round trip still agrees.
    EXPECT_EQ(jsonArrayOrNone(QJsonArray()), std::nullopt);
}

} // namespace
} // namespace tavoni::test
