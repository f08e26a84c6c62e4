/*
 * Checks how one page of the initial sync is parsed into categories, folders and lectures, and how
 * its paging is read. The page tests turn JSON text into a QVariantMap and pass it to
 * parseInitialSyncPage with a ListParseLedger, which counts dropped items per list. A broken item
 * costs only itself, while an unreadable lecture list throws FormatError for the page. Paging is
 * read separately by readInitialSyncPaging, and InitialSyncReply joins both so that bad paging
 * does not lose the items.
 */
#include "app/core/format_error.h"
#include "app/core/list_parse_ledger.h"
#include "app/services/api/sync_records.h"
#include "platform/time/iso8601.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace tavoni {
namespace {

// A fixed instant instead of the clock, so the result row test can demand that exactly this value
// comes through.
const time::Instant cachedAt = time::Instant::fromSeconds(1700000000);

// Text that is no object fails the test but still returns an empty map, so a typo in a literal is
// reported here first and further failures may follow from it.
QVariantMap json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(document.isObject()) << text;
    return document.object().toVariantMap();
}

/// A page whose one list holds a readable item and `item`.
QVariantMap pageWith(const char *list, const QString &item)
{
    // The entries hold the little each list needs: id and name, or task_id and a readable
    // created_at. A list name without an entry would give an empty string and so the invalid text
    // [,item], which means that a new list needs its own entry.
    static const QMap<QString, QString> good {
        { QStringLiteral("categories"), QStringLiteral(R"({"id":"c-ok","name":"전공"})") },
        { QStringLiteral("folders"), QStringLiteral(R"({"id":"f-ok","name":"기본"})") },
        { QStringLiteral("lectures"),
            QStringLiteral(R"({"task_id":"ok","meta":{"created_at":"2026-03-01T09:00:00Z"}})") },
    };
    // The page starts with an empty lecture list because parseInitialSyncPage throws without one.
    // When `list` is "lectures", the insert below replaces it.
    QString text = QStringLiteral(R"({"lectures":[]})");
    QVariantMap page = json(text.toUtf8().constData());
    // json() accepts only objects, so the array is wrapped under the key "l" and taken out again.
    // For folders the parsed text is {"l":[{"id":"f-ok","name":"기본"},item]}.
    page.insert(QString::fromLatin1(list),
        json(("{\"l\":[" + good.value(QString::fromLatin1(list)) + "," + item + "]}").toUtf8().constData())
            .value(QStringLiteral("l")));
    return page;
}

TEST(InitialSyncPageTest, anItemBreakingATypeRuleIsDroppedAndCountedUnderItsListWhileTheRestIsRead)
{
    struct Case
    {
        const char *list;
        ListParseSite site;
        const char *item;
    };
    // Sort orders are strict here: 1.5 and "2" drop their items, where FolderRecord::fromJson
    // takes a fraction or a string without failing. In a lecture the fault may sit deep: one
    // string among checked_indices, or an unreadable updated_at in study_check, costs the whole
    // lecture.
    const Case cases[] = {
        { "categories", ListParseSite::initialSyncCategories, R"({"id":7,"name":"수학"})" },
        { "categories", ListParseSite::initialSyncCategories, R"({"id":"c2"})" },
        { "categories", ListParseSite::initialSyncCategories, R"({"id":"c2","name":"수학","sort_order":1.5})" },
        { "folders", ListParseSite::initialSyncFolders, R"({"id":"f2","name":["폴더"]})" },
        { "folders", ListParseSite::initialSyncFolders, R"({"id":"f2","name":"폴더","sort_order":"2"})" },
        { "folders", ListParseSite::initialSyncFolders, R"("f2")" },
        { "lectures", ListParseSite::initialSyncLectures,
            R"({"task_id":3,"meta":{"created_at":"2026-03-01T09:00:00Z"}})" },
        { "lectures", ListParseSite::initialSyncLectures, R"({"task_id":"t2","meta":{"created_at":"어제"}})" },
        { "lectures", ListParseSite::initialSyncLectures, R"({"task_id":"t2","meta":{}})" },
        { "lectures", ListParseSite::initialSyncLectures, R"({"task_id":"t2","meta":"제목"})" },
        { "lectures", ListParseSite::initialSyncLectures,
            R"({"task_id":"t2","meta":{"created_at":"2026-03-01T09:00:00Z"},"wrong_notes":{}})" },
        { "lectures", ListParseSite::initialSyncLectures,
            R"({"task_id":"t2","meta":{"created_at":"2026-03-01T09:00:00Z"},"study_check":[1]})" },
        { "lectures", ListParseSite::initialSyncLectures,
            R"({"task_id":"t2","meta":{"created_at":"2026-03-01T09:00:00Z"},"study_check":{"checked_indices":[1,"2"]}})" },
        { "lectures", ListParseSite::initialSyncLectures,
            R"({"task_id":"t2","meta":{"created_at":"2026-03-01T09:00:00Z"},"study_check":{"updated_at":"곧"}})" },
        { "lectures", ListParseSite::initialSyncLectures,
            R"({"task_id":"t2","meta":{"created_at":"2026-03-01T09:00:00Z"},"sections_json":"[]"})" },
        { "lectures", ListParseSite::initialSyncLectures,
            R"({"task_id":"t2","meta":{"created_at":"2026-03-01T09:00:00Z"},"notes_json":5})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        ListParseLedger ledger;
        const InitialSyncPage page
            = parseInitialSyncPage(pageWith(c.list, QString::fromUtf8(c.item)), ledger, cachedAt);

        // The sum fits every case because pageWith fills one list and leaves the others empty.
        const int kept = int(page.categories.size() + page.folders.size() + page.lectures.size());
        EXPECT_EQ(kept, 1) << "only the readable item stays";
        EXPECT_EQ(ledger.droppedFor(c.site), 1);
        // lectureItems counts lectures as received, before any is dropped: one kept and one
        // dropped still give 2.
        EXPECT_EQ(page.lectureItems, c.site == ListParseSite::initialSyncLectures ? 2 : 0);
    }
}

TEST(InitialSyncPageTest, aBareLectureGetsTheListDefaultsAndNoResultRow)
{
    ListParseLedger ledger;
    // The first lecture carries just its required values. The second mixes usable optional values
    // with odd ones, such as a numeric folder_id, which must fall back field by field without
    // dropping the lecture.
    const InitialSyncPage page
        = parseInitialSyncPage(json(R"({"lectures":[{"task_id":"t1","meta":{"created_at":"2026-03-01T18:00:00+09:00"}},
                             {"task_id":"t2","meta":{"created_at":"2026-03-01T09:00:00Z","title":"세포","status":"failed",
                              "duration_seconds":61.9,"page_count":12.7,"source_type":"pdf","list_gist":"  ",
                              "is_recording":"true","folder_id":4,"opened_at":"2026-03-02T00:00:00Z"},
                              "wrong_notes":null,"study_check":{"checked_indices":[2,3.0]}}]})"),
            ledger, cachedAt);

    // Stops on any other count, because at(1) below would be out of range.
    ASSERT_EQ(page.lectures.size(), 2);
    const SyncedLecture &bare = page.lectures.at(0);
    EXPECT_EQ(*bare.lecture.serverId, QStringLiteral("t1"));
    EXPECT_EQ(*bare.lecture.title, QStringLiteral("제목 없음"));
    // A missing status reads as completed, which is also why processProgress is 1.0 here and 0.0
    // for the failed lecture.
    EXPECT_EQ(*bare.lecture.status, QStringLiteral("completed"));
    EXPECT_EQ(*bare.lecture.createdAt, time::parseIso(u"2026-03-01T09:00:00Z"));
    EXPECT_EQ(bare.lecture.processProgress, 1.0);
    EXPECT_EQ(bare.lecture.uploadProgress, 1.0);
    EXPECT_EQ(bare.lecture.sourceType, QStringLiteral("upload"));
    EXPECT_FALSE(bare.lecture.listFieldsKnown);
    // No row is made because script_json, sections_json and notes_json are all missing. The result
    // row test below shows that one of them is enough.
    EXPECT_FALSE(bare.result);
    EXPECT_FALSE(bare.studyCheck);

    const SyncedLecture &full = page.lectures.at(1);
    EXPECT_EQ(*full.lecture.title, QStringLiteral("세포"));
    EXPECT_EQ(full.lecture.processProgress, 0.0) << "only a completed lecture is fully processed";
    EXPECT_EQ(full.lecture.uploadProgress, 1.0);
    // The fraction is cut, not rounded: 61.9 gives 61 and the page count 12.7 gives 12.
    EXPECT_EQ(full.lecture.durationSeconds, 61);
    EXPECT_EQ(full.lecture.pageCount, 12);
    EXPECT_EQ(full.lecture.sourceType, QStringLiteral("pdf"));
    EXPECT_EQ(full.lecture.listGist, std::nullopt);
    EXPECT_TRUE(full.lecture.listFieldsKnown) << "the key was there, blank or not";
    EXPECT_FALSE(full.lecture.isRecording) << "only the value true counts";
    EXPECT_EQ(full.lecture.folderId, std::nullopt);
    EXPECT_EQ(full.lecture.openedAt, time::parseIso(u"2026-03-02T00:00:00Z"));
    // A null wrong_notes reads as an empty list, whereas an object in its place drops the lecture.
    EXPECT_TRUE(full.wrongNotes.isEmpty());
    ASSERT_TRUE(full.studyCheck);
    // 3.0 is accepted as the whole number 3. No updated_at was sent, which leaves the stamp absent
    // and the check itself intact.
    EXPECT_EQ(full.studyCheck->indices, QList<qint64>({ 2, 3 }));
    EXPECT_EQ(full.studyCheck->updatedAt, std::nullopt);
    // Falling back to a default is not a drop, so the ledger stays at zero despite the odd values
    // above.
    EXPECT_EQ(ledger.droppedFor(ListParseSite::initialSyncLectures), 0);
}

TEST(InitialSyncPageTest, aPageCountABookCannotHaveReadsAsAbsent)
{
    const struct
    {
        const char *count;
        // 10000 is kept and 10001 is not, so the limit is inclusive. 1e20 does not fit a qint64,
        // and converting such a double is undefined in C++, so the range has to be tested before
        // the conversion.
        std::optional<qint64> read;
    } cases[] = {
        { "12", 12 },
        { "10000", 10000 },
        { "10001", std::nullopt },
        { "1e9", std::nullopt },
        { "3e9", std::nullopt },
        { "-5", std::nullopt },
        { "1e20", std::nullopt },
    };
    for (const auto &c : cases) {
        ListParseLedger ledger;
        // The count is spliced in without quotes, so the parser sees a number in exactly the
        // notation of the table.
        const QByteArray text
            = QByteArray(R"({"lectures":[{"task_id":"t1","meta":{"created_at":"2026-03-01T09:00:00Z",)")
            + R"("source_type":"pdf","page_count":)" + c.count + "}}]}";
        const InitialSyncPage page = parseInitialSyncPage(json(text.constData()), ledger, cachedAt);
        // An impossible page count costs only that field; the lecture itself must stay.
        ASSERT_EQ(page.lectures.size(), 1) << c.count;
        EXPECT_EQ(page.lectures.at(0).lecture.pageCount, c.read) << c.count;
    }
}

TEST(InitialSyncPageTest, theResultRowStoresEachPartInItsStoredForm)
{
    struct Case
    {
        const char *parts;
        // Stored as sent. A missing or null script_json gives an empty segments list, not the bare
        // {} that LectureResult uses.
        QString script;
        // tree_json may arrive as JSON text or as an array, and both are stored under the key
        // "sections": the text [{"title":"1장"}] becomes {"sections":[{"title":"1장"}]}. Empty text,
        // null and "[]" all give the empty list.
        QString sections;
        std::optional<QString> boxes;
    };
    const QString noSegments = QStringLiteral(R"({"segments":[]})");
    const QString noSections = QStringLiteral(R"({"sections":[]})");
    const Case cases[] = {
        { R"("script_json":{"segments":[{"text":"안녕"}]})", QStringLiteral(R"({"segments":[{"text":"안녕"}]})"),
            noSections, std::nullopt },
        { R"("sections_json":{"tree_json":"[]"})", noSegments, noSections, std::nullopt },
        { R"("sections_json":{"tree_json":""})", noSegments, noSections, std::nullopt },
        { R"("sections_json":{"tree_json":null})", noSegments, noSections, std::nullopt },
        { R"("sections_json":{"tree_json":"[{\"title\":\"1장\"}]"})", noSegments,
            QStringLiteral(R"({"sections":[{"title":"1장"}]})"), std::nullopt },
        { R"("sections_json":{"tree_json":[{"title":"2장"}]})", noSegments,
            QStringLiteral(R"({"sections":[{"title":"2장"}]})"), std::nullopt },
        { R"("notes_json":{"boxes_json":"[1]"})", noSegments, noSections, QStringLiteral("[1]") },
        { R"("notes_json":{"boxes_json":[{"start":0}]})", noSegments, noSections, QStringLiteral(R"([{"start":0}])") },
        { R"("notes_json":{"boxes_json":null},"script_json":null)", noSegments, noSections, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parts);
        ListParseLedger ledger;
        const QByteArray text
            = QByteArray(R"({"lectures":[{"task_id":"t1","meta":{"created_at":"2026-03-01T09:00:00Z"},)") + c.parts
            + "}]}";
        const InitialSyncPage page = parseInitialSyncPage(json(text.constData()), ledger, cachedAt);

        ASSERT_EQ(page.lectures.size(), 1);
        const std::optional<LectureResultEntity> &result = page.lectures.at(0).result;
        // The last case has a null script_json and a null boxes_json, and still the notes_json
        // object alone is enough for a row.
        ASSERT_TRUE(result);
        EXPECT_EQ(*result->serverId, QStringLiteral("t1"));
        EXPECT_EQ(*result->scriptSegmentsJson, c.script);
        EXPECT_EQ(*result->sectionsTreeJson, c.sections);
        EXPECT_EQ(result->boxesJson, c.boxes);
        EXPECT_EQ(*result->cachedAt, cachedAt);
    }
}

TEST(InitialSyncPageTest, theNotesAndSectionsStampsReachBothRows)
{
    ListParseLedger ledger;
    // Faults inside notes_json and sections_json are forgiven one by one: the summary_md of 7 and
    // the unreadable sections stamp read as absent and the rest is kept. LectureResult::fromAnswer
    // is stricter and throws on a summary_md of the wrong type.
    const InitialSyncPage page
        = parseInitialSyncPage(json(R"({"lectures":[{"task_id":"t1","meta":{"created_at":"2026-03-01T09:00:00Z"},
                 "notes_json":{"detailed_md":"# 노트","summary_md":7,"updated_at":"2026-03-03T09:00:00+09:00",
                               "suggested_questions":["왜?"]},
                 "sections_json":{"tree_json":[],"updated_at":"엉뚱한 값"}}]})"),
            ledger, cachedAt);

    ASSERT_EQ(page.lectures.size(), 1);
    const SyncedLecture &lecture = page.lectures.at(0);
    const std::optional<time::Instant> notesStamp = time::parseIso(u"2026-03-03T00:00:00Z");
    // The stamp is held on the lecture and again on its result row, and both must agree. 09:00 at
    // +09:00 is midnight UTC.
    EXPECT_EQ(lecture.lecture.notesUpdatedAt, notesStamp);
    EXPECT_EQ(lecture.lecture.sectionsUpdatedAt, std::nullopt);
    ASSERT_TRUE(lecture.result);
    EXPECT_EQ(lecture.result->notesUpdatedAt, notesStamp);
    EXPECT_EQ(lecture.result->detailedMd, QStringLiteral("# 노트"));
    EXPECT_EQ(lecture.result->summaryMd, std::nullopt);
    EXPECT_EQ(lecture.result->suggestedQuestionsJson, QStringLiteral(R"(["왜?"])"));
}

TEST(InitialSyncPageTest, aPageWithoutItsLectureListFailsAsAFormatError)
{
    ListParseLedger ledger;
    for (const char *text : { R"({"folders":[]})", R"({"lectures":{}})", R"({"lectures":null})" }) {
        SCOPED_TRACE(text);
        // Caught by hand because the message is compared too, including the key it names at its
        // end. ADD_FAILURE is reached only when nothing was thrown.
        try {
            parseInitialSyncPage(json(text), ledger, cachedAt);
            ADD_FAILURE() << "the page was read";
        } catch (const FormatError &failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("응답의 필수 목록을 읽을 수 없습니다: lectures"));
        }
    }
}

TEST(InitialSyncPageTest, pagingNamesTheNextCursorOnlyWhenMoreFollowAndItIsNamed)
{
    struct Case
    {
        const char *page;
        // Needs has_more to be true and next_cursor to be text that is not empty. With has_more
        // false or null, a cursor that was sent is ignored.
        std::optional<QString> cursor;
        // A missing key gives no value and null gives an empty list, so the two stay
        // distinguishable. The number 7 is turned into the text "7".
        std::optional<QStringList> recent;
    };
    const Case cases[] = {
        { R"({"has_more":true,"next_cursor":"p2"})", QStringLiteral("p2"), std::nullopt },
        { R"({"has_more":true,"next_cursor":null})", std::nullopt, std::nullopt },
        { R"({"has_more":true,"next_cursor":""})", std::nullopt, std::nullopt },
        { R"({"has_more":false,"next_cursor":"p2"})", std::nullopt, std::nullopt },
        { R"({"has_more":null,"next_cursor":"p2","recent60d_audio_ids":null})", std::nullopt, QStringList() },
        { R"({"recent60d_audio_ids":["a",7]})", std::nullopt, QStringList({ "a", "7" }) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        const InitialSyncPaging paging = readInitialSyncPaging(json(c.page));
        EXPECT_EQ(paging.nextCursor, c.cursor);
        EXPECT_EQ(paging.recentAudioIds, c.recent);
    }
    // A value of the wrong type throws, whereas null under the same keys just means that there is
    // no next cursor.
    for (const char *bad : { R"({"has_more":"yes"})", R"({"has_more":true,"next_cursor":5})" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readInitialSyncPaging(json(bad)), FormatError);
    }
}

TEST(InitialSyncPageTest, aReplyKeepsItsItemsWhenItsPagingIsUnreadableAndRaisesTheFaultWhenPagingIsAsked)
{
    ListParseLedger ledger;
    const char *items = R"("lectures":[{"task_id":"t1","meta":{"created_at":"2026-03-01T09:00:00Z"}}])";
    // fromReply must not throw on the bad has_more. The fault is held back until checkedPaging()
    // is called, so a caller can use the items first.
    const InitialSyncReply faulty = InitialSyncReply::fromReply(
        json((QByteArray("{") + items + R"(,"has_more":"yes"})").constData()), ledger, cachedAt);
    ASSERT_EQ(faulty.page.lectures.size(), 1);
    EXPECT_THROW(faulty.checkedPaging(), FormatError);

    // The same items with readable paging: checkedPaging() now returns the values instead of
    // throwing.
    const InitialSyncReply good = InitialSyncReply::fromReply(
        json((QByteArray("{") + items + R"(,"has_more":true,"next_cursor":"p2"})").constData()), ledger, cachedAt);
    EXPECT_EQ(good.checkedPaging().nextCursor, QStringLiteral("p2"));
}

} // namespace
} // namespace tavoni
