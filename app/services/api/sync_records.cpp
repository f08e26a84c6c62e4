/*
 * Turns the decoded reply of one page of the first download into entity rows and paging data. The
 * page reader takes the lists out of the reply and runs an item reader over each element, so a
 * FormatError from one item costs that item and not the page. The helpers differ in how strict
 * they are: some fail the item on a wrong type, others leave the field unset, so swapping one for
 * another changes which items survive. Paging is read after the items, and its fault is stored
 * until checkedPaging() is called.
 */
#include "app/services/api/sync_records.h"

#include "app/core/api_response_validator.h"
#include "app/core/format_error.h"
#include "app/core/json_value.h"
#include "app/core/list_parse.h"
#include "app/models/lecture_from_server_task.h"
#include "app/models/lecture_page_count.h"
#include "platform/time/iso8601.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace tavoni {

namespace {

QVariantMap requireMap(const QVariant &item, const char *what)
{
    // The exact type test matters because toMap() on a text or number gives an empty map instead
    // of failing.
    if (item.typeId() != QMetaType::QVariantMap)
        throw FormatError(QString::fromLatin1(what) + QStringLiteral(" 항목이 객체가 아닙니다"));
    return item.toMap();
}

/// A map, none for absent or null; any other value fails the item.
std::optional<QVariantMap> optionalMap(const QVariantMap &item, const QString &key)
{
    // A missing key gives an invalid QVariant, which takes the same path as an explicit null.
    const QVariant value = item.value(key);
    if (isJsonNull(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::QVariantMap)
        throw FormatError(key + QStringLiteral("이(가) 객체가 아닙니다"));
    return value.toMap();
}

/// A list, empty for absent or null; any other value fails the item.
QVariantList optionalList(const QVariantMap &item, const QString &key)
{
    const QVariant value = item.value(key);
    if (isJsonNull(value))
        return {};
    // Stricter than pageList: a wrong type fails this one lecture, whereas there it reads as an
    // empty list.
    if (value.typeId() != QMetaType::QVariantList)
        throw FormatError(key + QStringLiteral("이(가) 목록이 아닙니다"));
    return value.toList();
}

/// 0 when absent or null; a value that is not an integer fails the item.
qint64 sortOrderOf(const QVariantMap &item)
{
    const QVariant value = item.value(QStringLiteral("sort_order"));
    if (isJsonNull(value))
        return 0;
    const std::optional<qint64> order = jsonIntegral(value);
    if (!order)
        throw FormatError(QStringLiteral("sort_order가 정수가 아닙니다"));
    return *order;
}

// Lenient reader: a number, object or null gives none and the item survives. An empty text stays
// an empty text and is not turned into none.
std::optional<QString> textOrNone(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Only text is tried as an ISO time; a bare number is never taken for a timestamp and gives none.
std::optional<time::Instant> stampOf(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return time::parseIso(value.toString());
}

/// The "updated_at" of a part of the item when the part is an object.
std::optional<time::Instant> partStamp(const std::optional<QVariantMap> &part)
{
    return part ? stampOf(part->value(QStringLiteral("updated_at"))) : std::nullopt;
}

/// The compact JSON text of any decoded value, a bare text or number included.
QString jsonTextOf(const QVariant &value)
{
    // QJsonDocument holds only an array or object at its top level, so the value is wrapped in a
    // one-element array and the brackets are cut off again. The number 5 becomes [5] and then 5.
    // Compact output puts nothing between bracket and value, so exactly one byte goes at each end.
    const QByteArray wrapped
        = QJsonDocument(QJsonArray { QJsonValue::fromVariant(value) }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

/// None for null, a text as it stands, anything else as its JSON text.
std::optional<QString> textOrJson(const QVariant &value)
{
    if (isJsonNull(value))
        return std::nullopt;
    // Text is returned without quoting, so a field sent as the text {"a":1} and one sent as that
    // object end up as the same stored string.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return jsonTextOf(value);
}

// Builds an object with the single key "sections". The tree may arrive as JSON text or already
// decoded: the text [1] and the list [1] both give {"sections":[1]}. Without sections, or with a
// null or empty tree, the result is {"sections":[]}.
QString sectionsTreeOf(const std::optional<QVariantMap> &sections)
{
    QJsonValue tree = QJsonArray {};
    if (sections) {
        const QVariant value = sections->value(QStringLiteral("tree_json"));
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
            QJsonParseError error;
            const QJsonDocument decoded = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
            // Broken JSON text fails the whole lecture, so it is not mistaken for a lecture with
            // no sections.
            if (error.error != QJsonParseError::NoError)
                throw FormatError(QStringLiteral("tree_json을 읽을 수 없습니다"));
            tree = decoded.isArray() ? QJsonValue(decoded.array()) : QJsonValue(decoded.object());
        } else if (!isJsonNull(value) && value.typeId() != QMetaType::QString) {
            tree = QJsonValue::fromVariant(value);
        }
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject { { QStringLiteral("sections"), tree } }).toJson(QJsonDocument::Compact));
}

CategoryEntity categoryOf(const QVariant &json)
{
    const QVariantMap item = requireMap(json, "카테고리");
    const ApiResponseValidator category(item, QStringLiteral("Category"));
    CategoryEntity row;
    row.serverId = category.requireString(QStringLiteral("id"));
    row.name = category.requireString(QStringLiteral("name"));
    row.colorCode = category.optString(QStringLiteral("color_code"), QStringLiteral("gray"));
    row.sortOrder = sortOrderOf(item);
    return row;
}

FolderEntity folderOf(const QVariant &json)
{
    const QVariantMap item = requireMap(json, "폴더");
    const ApiResponseValidator folder(item, QStringLiteral("SyncFolder"));
    FolderEntity row;
    row.serverId = folder.requireString(QStringLiteral("id"));
    row.name = folder.requireString(QStringLiteral("name"));
    const QVariant isDefault = item.value(QStringLiteral("is_default"));
    // Only a real bool counts. toBool() alone would also turn the number 1 or the text "true" into
    // true.
    row.isDefault = isDefault.typeId() == QMetaType::Bool && isDefault.toBool();
    // Kept as the server's text without parsing, unlike the lecture stamps, which go through
    // stampOf.
    row.updatedAt = textOrNone(item.value(QStringLiteral("updated_at")));
    row.categoryId = textOrNone(item.value(QStringLiteral("category_id")));
    row.sortOrder = sortOrderOf(item);
    return row;
}

// Builds the list row from `meta`; the notes and sections objects are needed only for their
// stamps. lectureOf reads the same two stamps into the result row, so both rows carry equal
// values.
LectureEntity lectureRowOf(const QString &serverId, const QVariantMap &meta, const std::optional<QVariantMap> &notes,
    const std::optional<QVariantMap> &sections)
{
    const ApiResponseValidator fields(meta, QStringLiteral("SyncLecture.meta"));
    LectureEntity row;
    row.serverId = serverId;
    row.title = fields.optString(QStringLiteral("title"), QStringLiteral("제목 없음"));
    row.folderId = textOrNone(meta.value(QStringLiteral("folder_id")));
    row.createdAt = fields.requireDateTime(QStringLiteral("created_at"));
    row.durationSeconds = fields.optInt(QStringLiteral("duration_seconds"));
    row.status = fields.optString(QStringLiteral("status"), QStringLiteral("completed"));
    row.uploadProgress = 1.0;
    // Status was set above with a default, so it can be dereferenced here. A missing status counts
    // as "completed" and gives 1.0, while a status such as "processing" gives 0.0.
    row.processProgress = *row.status == u"completed" ? 1.0 : 0.0;
    row.notesUpdatedAt = partStamp(notes);
    row.sectionsUpdatedAt = partStamp(sections);
    row.sourceType = fields.optString(QStringLiteral("source_type"), QStringLiteral("upload"));
    const QVariant pages = meta.value(QStringLiteral("page_count"));
    // A page count that is not a number leaves the field unset; limits are left to
    // lecturePageCountInRange.
    if (isJsonNumber(pages))
        row.pageCount = lecturePageCountInRange(pages.toDouble());
    row.chaptersUpdatedAt = stampOf(meta.value(QStringLiteral("chapters_updated_at")));
    row.listGist = nonEmptyTrimmed(meta.value(QStringLiteral("list_gist")));
    const QVariant recording = meta.value(QStringLiteral("is_recording"));
    row.isRecording = recording.typeId() == QMetaType::Bool && recording.toBool();
    row.openedAt = stampOf(meta.value(QStringLiteral("opened_at")));
    // The presence of the key decides, not its value: "list_gist": null still marks the list
    // fields as known, while a reply without the key does not.
    row.listFieldsKnown = meta.contains(QStringLiteral("list_gist"));
    return row;
}

// Reads the id and the optional parts before filling any row, so a part of the wrong type fails
// the lecture as a whole and no half-read lecture gets out.
SyncedLecture lectureOf(const QVariant &json, time::Instant cachedAt)
{
    const QVariantMap item = requireMap(json, "강의");
    const QString serverId
        = ApiResponseValidator(item, QStringLiteral("SyncLecture")).requireString(QStringLiteral("task_id"));
    const QVariantMap meta = optionalMap(item, QStringLiteral("meta")).value_or(QVariantMap());
    const std::optional<QVariantMap> check = optionalMap(item, QStringLiteral("study_check"));
    const std::optional<QVariantMap> sections = optionalMap(item, QStringLiteral("sections_json"));
    const std::optional<QVariantMap> notes = optionalMap(item, QStringLiteral("notes_json"));
    // Left as a raw value because any JSON type is accepted for the script; it is stored as JSON
    // text.
    const QVariant script = item.value(QStringLiteral("script_json"));

    SyncedLecture lecture;
    lecture.wrongNotes = QJsonArray::fromVariantList(optionalList(item, QStringLiteral("wrong_notes")));
    if (check)
        lecture.studyCheck = parseStudyCheckPayload(QJsonObject::fromVariantMap(*check));
    lecture.lecture = lectureRowOf(serverId, meta, notes, sections);
    // An empty object still counts as present: "notes_json": {} gives a result row whose texts are
    // none.
    if (isJsonNull(script) && !sections && !notes)
        return lecture;

    LectureResultEntity result;
    result.serverId = serverId;
    result.scriptSegmentsJson = isJsonNull(script) ? QStringLiteral("{\"segments\":[]}") : jsonTextOf(script);
    result.sectionsTreeJson = sectionsTreeOf(sections);
    if (notes) {
        result.detailedMd = textOrNone(notes->value(QStringLiteral("detailed_md")));
        result.summaryMd = textOrNone(notes->value(QStringLiteral("summary_md")));
        result.boxesJson = textOrJson(notes->value(QStringLiteral("boxes_json")));
        result.suggestedQuestionsJson = textOrJson(notes->value(QStringLiteral("suggested_questions")));
    }
    result.notesUpdatedAt = partStamp(notes);
    result.sectionsUpdatedAt = partStamp(sections);
    result.schemaVersion = 1;
    result.cachedAt = cachedAt;
    lecture.result = std::move(result);
    return lecture;
}

/// The list under `key`; absent or null is an empty list, as is any other value (the page still counts).
QVariantList pageList(const QVariantMap &page, const QString &key)
{
    const QVariant value = page.value(key);
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

} // namespace

InitialSyncPage parseInitialSyncPage(const QVariant &reply, ListParseLedger &ledger, time::Instant cachedAt)
{
    // Comes first so that a reply without lectures fails before any item has been read or entered
    // in the ledger.
    const QVariantList lectures = requireListField(reply, QStringLiteral("lectures"));
    const QVariantMap page = reply.toMap();
    InitialSyncPage parsed;
    // Counted before unreadable items drop out: three elements with one bad give 3 here and two
    // entries in `lectures`.
    parsed.lectureItems = int(lectures.size());
    parsed.categories = parseItems(
        ledger, pageList(page, QStringLiteral("categories")), categoryOf, ListParseSite::initialSyncCategories)
                            .items;
    parsed.folders
        = parseItems(ledger, pageList(page, QStringLiteral("folders")), folderOf, ListParseSite::initialSyncFolders)
              .items;
    // The lambda binds `cachedAt`, so every result row of the page carries the same time.
    parsed.lectures = parseItems(
        ledger, lectures, [cachedAt](const QVariant &item) { return lectureOf(item, cachedAt); },
        ListParseSite::initialSyncLectures)
                          .items;
    return parsed;
}

InitialSyncPaging readInitialSyncPaging(const QVariantMap &reply)
{
    InitialSyncPaging paging;
    const QString recentKey = QStringLiteral("recent60d_audio_ids");
    // An absent key leaves the ids none, while a null or a value that is not a list gives an empty
    // list.
    if (reply.contains(recentKey)) {
        QStringList ids;
        for (const QVariant &id : pageList(reply, recentKey))
            ids.append(jsonText(id));
        paging.recentAudioIds = ids;
    }
    const QVariant hasMore = reply.value(QStringLiteral("has_more"));
    if (!isJsonNull(hasMore) && hasMore.typeId() != QMetaType::Bool)
        throw FormatError(QStringLiteral("응답의 has_more가 참거짓 값이 아닙니다"));
    // Checked even when has_more is false, so a cursor of the wrong type is a fault on the last
    // page too.
    const QVariant cursor = reply.value(QStringLiteral("next_cursor"));
    if (!isJsonNull(cursor) && cursor.typeId() != QMetaType::QString)
        throw FormatError(QStringLiteral("응답의 next_cursor가 문자열이 아닙니다"));
    // A cursor is passed on only when both fields agree: true with "abc" gives "abc", but false
    // with "abc" or true with an empty text gives none, which ends the paging.
    if (hasMore.typeId() == QMetaType::Bool && hasMore.toBool() && cursor.typeId() == QMetaType::QString
        && !cursor.toString().isEmpty())
        paging.nextCursor = cursor.toString();
    return paging;
}

// Call this before relying on `paging`, which holds only default values after a fault. The
// reference is valid as long as this reply lives.
const InitialSyncPaging &InitialSyncReply::checkedPaging() const
{
    if (pagingFault)
        std::rethrow_exception(pagingFault);
    return paging;
}

InitialSyncReply InitialSyncReply::fromReply(const QVariant &reply, ListParseLedger &ledger, time::Instant cachedAt)
{
    // Stands outside the try block so that a page without a lecture list fails straight to the
    // caller.
    InitialSyncReply read { .page = parseInitialSyncPage(reply, ledger, cachedAt) };
    try {
        read.paging = readInitialSyncPaging(reply.toMap());
    } catch (const FormatError &) {
        // The exception must be captured inside the handler; it keeps its type and text for the
        // later rethrow. Exceptions other than FormatError are not held back.
        read.pagingFault = std::current_exception();
    }
    return read;
}

} // namespace tavoni
