/*
 * Carries the lecture, folder, note, sync and audio calls of ApiService, from request to parsed
 * model. Single answers mostly go through sendForMap, which adds a map check to send, while lists
 * go through requiredList and parseItems with the caller's ledger. Edits of titles, folder names
 * and notes carry base_updated_at, the server time the edit is based on. renameLecture reads that
 * stamp itself and tries again after one conflict; the other edits rely on the stamp their caller
 * passes. Replies of the wrong shape surface as FormatError in some calls and as an empty result
 * in others, so each call's handling matters.
 */
#include "app/core/api_response_validator.h"
#include "app/core/format_error.h"
#include "app/core/json_value.h"
#include "app/models/lecture_from_server_task.h"
#include "app/services/api/api_argument_error.h"
#include "app/services/api/api_request.h"
#include "app/services/api/api_service.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <QJsonObject>

#include <utility>

namespace tavoni {

namespace {

constexpr int syncPageLimit = 50;
// The video link flow gives the server this long for a preview and a creation; the client's usual 30 s of silence
// would end the wait first.
constexpr time::Micros youtubePreviewWait = std::chrono::seconds(35);
constexpr time::Micros youtubeCreationWait = std::chrono::seconds(45);
constexpr qsizetype folderNameMaxCodePoints = 100;

/// `pairs` as a query, every value percent-encoded, so a link's own "&", "=" or "#" stays inside its value.
QString queryOf(std::initializer_list<std::pair<const char *, QString>> pairs)
{
    // The text is turned into UTF-8 before encoding, and the encoded result is plain ASCII, so
    // reading it back as Latin-1 loses nothing. The value "a&b=c" under the key url becomes
    // url=a%26b%3Dc. Keys are not encoded and must be plain names.
    QStringList parts;
    for (const auto &[key, value] : pairs)
        parts.append(QLatin1String(key) + u'=' + QString::fromLatin1(value.toUtf8().toPercentEncoding()));
    return parts.join(u'&');
}

void setQuery(http::Request &request, const QString &query)
{
    // StrictMode makes Qt take the text as already encoded instead of repairing it, so pass only
    // what queryOf built. api::setQuery is the one that takes pairs.
    request.url.setQuery(query, QUrl::StrictMode);
}

qsizetype codePointCount(const QString &text)
{
    // UCS-4 holds one element per code point: a letter followed by one emoji outside the basic
    // plane counts 2 here, while QString::size() gives 3.
    return text.toUcs4().size();
}

/// A text field of a reply map: the empty text when absent or null, a FormatError for any other type.
QString textOrEmpty(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (isJsonNull(value))
        return {};
    if (value.typeId() != QMetaType::QString)
        throw FormatError(QStringLiteral("%1 is a %2, not a String").arg(key, jsonTypeName(value)));
    return value.toString();
}

Lecture lectureOfItem(const QVariant &item)
{
    // Rows of a list arrive unchecked, unlike the map getTask gets from sendForMap, so the type is
    // tested before the row is parsed.
    if (item.typeId() != QMetaType::QVariantMap)
        throw FormatError(QStringLiteral("강의 항목이 객체가 아니다"));
    return lectureFromServerTask(item);
}

http::Request taskRequest(const QString &taskId, std::optional<async::CancelToken> cancel)
{
    // Shared by getTask, which may pass a cancel token, and readLectureStamp, which passes none.
    http::Request request = api::request("GET", { "tasks", taskId });
    request.cancelToken = std::move(cancel);
    return request;
}

JsonBody boxesBody(const QList<CoreBox> &boxes)
{
    // Keeps the order of the list. An empty list becomes an empty array, which updateNote still
    // sends.
    QList<JsonBody> items;
    for (const CoreBox &box : boxes) {
        items.append(JsonBody::object({ { QStringLiteral("start"), JsonBody(QJsonValue(box.start)) },
            { QStringLiteral("box_md"), box.boxMarkdown } }));
    }
    return JsonBody::array(items);
}

} // namespace

QCoro::Task<ParsedList<Lecture>> ApiService::getTasks(ListParseLedger &ledger)
{
    http::Request request = api::request("GET", { "tasks" });
    const QVariant reply = co_await send(std::move(request));
    // Returns the whole ParsedList, where getArchivedTasks hands back only its items.
    co_return parseItems(
        ledger, api::requiredList(reply, QStringLiteral("tasks")), &lectureOfItem, ListParseSite::lectures);
}

QCoro::Task<QList<ArchivedLecture>> ApiService::getArchivedTasks(ListParseLedger &ledger)
{
    http::Request request = api::request("GET", { "tasks", "archived" });
    const QVariant reply = co_await send(std::move(request));
    const QVariantList items = api::requiredList(reply, QStringLiteral("tasks"));
    // Taken once, after the reply has arrived, so all archived lectures of one answer are measured
    // against the same moment.
    const time::Instant readAt = time::clock().now();
    const auto read = [readAt](const QVariant &item) { return ArchivedLecture::fromMap(item, readAt); };
    co_return parseItems(ledger, items, read, ListParseSite::archivedLectures).items;
}

// `site` is a bare pointer that is read only after the await, so it must outlive the request; the
// callers pass string literals. It labels the endpoint with {id} in place of the real id.
QCoro::Task<QVariantMap> ApiService::sendForMap(http::Request request, const char *site)
{
    const QVariant reply = co_await send(std::move(request));
    co_return api::requireMap(reply, QLatin1String(site));
}

QCoro::Task<Lecture> ApiService::getTask(QString taskId, std::optional<async::CancelToken> cancel)
{
    const QVariantMap task = co_await sendForMap(taskRequest(taskId, std::move(cancel)), "tasks/{id}");
    co_return lectureFromServerTask(task);
}

QCoro::Task<QString> ApiService::readLectureStamp(QString lectureId)
{
    const QVariantMap task = co_await sendForMap(taskRequest(lectureId, std::nullopt), "tasks/{id}");
    const QVariant stamp = task.value(QStringLiteral("updated_at"));
    if (stamp.typeId() != QMetaType::QString)
        throw FormatError(QStringLiteral("updated_at is a %1, not a String").arg(jsonTypeName(stamp)));
    // The parse is only a check. The server's own text is returned, not a reformatted time, so
    // that updateLectureTitle sends the stamp back exactly as it was received.
    if (!time::parseIso(stamp.toString()))
        throw FormatError(QStringLiteral("강의 시각을 읽지 못했다"));
    co_return stamp.toString();
}

QCoro::Task<LectureResult> ApiService::getLectureResult(QString taskId)
{
    http::Request request = api::request("GET", { "tasks", taskId, "result" });
    const QVariantMap answer = co_await sendForMap(std::move(request), "tasks/{id}/result");
    co_return LectureResult::fromAnswer(QJsonObject::fromVariantMap(answer));
}

QCoro::Task<time::Instant> ApiService::markTaskOpened(QString taskId)
{
    http::Request request = api::request("POST", { "tasks", taskId, "opened" });
    const QVariant body = co_await send(std::move(request));
    const QVariant openedAt
        = api::requireMap(body, QStringLiteral("tasks/{id}/opened")).value(QStringLiteral("opened_at"));
    // An absent, null, non-text or unreadable opened_at all end as an empty `at`, and so in the
    // same FormatError below.
    const std::optional<time::Instant> at
        = openedAt.typeId() == QMetaType::QString ? time::parseIso(openedAt.toString()) : std::nullopt;
    if (!at)
        throw FormatError(QStringLiteral("opened_at 응답이 비었어요"));
    co_return *at;
}

QCoro::Task<void> ApiService::deleteTask(QString taskId)
{
    http::Request request = api::request("DELETE", { "tasks", taskId });
    // The map itself is not used, but the reply still passes through requireMap. The purge,
    // restore, retry, cancel and folder calls below do the same, unlike deleteFolder, which
    // ignores what comes back.
    co_await sendForMap(std::move(request), "tasks/{id}");
}

QCoro::Task<void> ApiService::purgeTask(QString taskId)
{
    http::Request request = api::request("DELETE", { "tasks", taskId, "purge" });
    co_await sendForMap(std::move(request), "tasks/{id}/purge");
}

QCoro::Task<void> ApiService::restoreTask(QString taskId)
{
    // This restore is a PATCH, whereas restoreConversation is a POST; the two are not
    // interchangeable.
    http::Request request = api::request("PATCH", { "tasks", taskId, "restore" });
    co_await sendForMap(std::move(request), "tasks/{id}/restore");
}

QCoro::Task<void> ApiService::retryTask(QString taskId)
{
    http::Request request = api::request("POST", { "tasks", taskId, "retry" });
    co_await sendForMap(std::move(request), "tasks/{id}/retry");
}

QCoro::Task<void> ApiService::cancelQueuedTask(QString taskId)
{
    http::Request request = api::request("POST", { "tasks", taskId, "cancel" });
    co_await sendForMap(std::move(request), "tasks/{id}/cancel");
}

QCoro::Task<void> ApiService::assignTaskFolder(QString taskId, std::optional<QString> folderId)
{
    http::Request request = api::request("PUT", { "tasks", taskId, "folder" });
    // Always sent: a null folder is how a lecture leaves its folder.
    const JsonBody folder = folderId ? JsonBody(*folderId) : JsonBody(QJsonValue(QJsonValue::Null));
    api::setBody(request, JsonBody::object({ { QStringLiteral("folder_id"), folder } }));
    co_await sendForMap(std::move(request), "tasks/{id}/folder");
}

QCoro::Task<void> ApiService::renameLecture(QString lectureId, QString title)
{
    // Another device may rename between our read and our write; one fresh read settles that, a second conflict
    // means the lecture keeps changing and the user should see it.
    bool conflictSeen = false;
    // Runs at most twice. A first 409 sets the flag and loops to a fresh stamp; a second 409 is
    // thrown to the caller, as is any other failure at once, for example a 500 on the first write.
    while (true) {
        // Stands outside the try block, so a failure to read the stamp ends the rename and is
        // never taken for a write conflict.
        const QString stamp = co_await readLectureStamp(lectureId);
        try {
            co_await updateLectureTitle(lectureId, title, stamp);
            co_return;
        } catch (const http::RequestFailure &failure) {
            if (failure.status() != 409 || conflictSeen)
                throw;
            // The handler only sets a flag because co_await is not allowed inside it; the new read
            // happens at the top of the loop.
            conflictSeen = true;
        }
    }
}

QCoro::Task<void> ApiService::updateLectureTitle(QString lectureId, QString title, QString baseUpdatedAt)
{
    // Makes a single attempt with the given stamp. The 409 retry lives in renameLecture, so a
    // direct caller has to handle the conflict itself.
    http::Request request = api::request("PATCH", { "lectures", lectureId });
    api::setBody(request,
        JsonBody::object({ { QStringLiteral("title"), title }, { QStringLiteral("base_updated_at"), baseUpdatedAt } }));
    co_await sendForMap(std::move(request), "lectures/{id}");
}

QCoro::Task<YoutubeIngestResult> ApiService::createYoutubeLecture(QString link, std::optional<QString> folderId)
{
    JsonBody body = JsonBody::object({ { QStringLiteral("url"), link } });
    // Without a folder the key is left out, whereas assignTaskFolder sends null to take a lecture
    // out of its folder.
    if (folderId)
        body.insert(QStringLiteral("folder_id"), *folderId);
    http::Request request = api::request("POST", { "lectures", "youtube" });
    request.options.receiveTimeout = youtubeCreationWait;
    api::setBody(request, body);
    const QVariantMap reply = co_await sendForMap(std::move(request), "lectures/youtube");
    co_return YoutubeIngestResult::fromJson(reply);
}

QCoro::Task<YoutubePreview> ApiService::getYoutubePreview(QString link)
{
    http::Request request = api::request("GET", { "lectures", "youtube", "preview" });
    request.options.receiveTimeout = youtubePreviewWait;
    // The link is itself full of reserved characters, so it goes through queryOf; unencoded, an
    // "&" in it would begin a second parameter.
    setQuery(request, queryOf({ { "url", link } }));
    const QVariantMap reply = co_await sendForMap(std::move(request), "lectures/youtube/preview");
    co_return YoutubePreview::fromJson(reply);
}

QCoro::Task<ParsedList<FolderRecord>> ApiService::getFolders(ListParseLedger &ledger)
{
    http::Request request = api::request("GET", { "folders" });
    const QVariant reply = co_await send(std::move(request));
    co_return parseItems(
        ledger, api::requiredList(reply, QStringLiteral("folders")), &FolderRecord::fromJson, ListParseSite::folders);
}

QCoro::Task<std::optional<FolderRecord>> ApiService::createFolder(QString name)
{
    http::Request request = api::request("POST", { "folders" });
    api::setBody(request, JsonBody::object({ { QStringLiteral("name"), name } }));
    // Awaited outside the try block, so a refused or failed request still throws. Only a reply
    // that FolderRecord rejects with ApiValidationException becomes nullopt, meaning created but
    // not readable.
    const QVariantMap answer = co_await sendForMap(std::move(request), "folders");
    // The folder was made all the same; the next list shows it.
    try {
        co_return FolderRecord::fromJson(answer);
    } catch (const ApiValidationException &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> ApiService::updateFolder(QString folderId, QString name, QString baseUpdatedAt)
{
    // Counted in code points: a syllable outside the basic plane is one character to the user, not two.
    const QString trimmed = name.trimmed();
    // Both argument checks run before a request is built, so a bad call costs no round trip. A
    // name of 100 code points passes and 101 fails; three spaces trim to nothing and fail too. The
    // error reports the name as given, while the body sends the trimmed one.
    if (trimmed.isEmpty() || codePointCount(trimmed) > folderNameMaxCodePoints)
        throw ApiArgumentError(QStringLiteral("name"), QStringLiteral("폴더 이름 길이"), name);
    // Only checks that the stamp can be read; the text is then sent as the caller gave it.
    if (!time::parseIso(baseUpdatedAt))
        throw ApiArgumentError(QStringLiteral("baseUpdatedAt"), QStringLiteral("서버 시각 필요"), baseUpdatedAt);
    http::Request request = api::request("PATCH", { "folders", folderId });
    api::setBody(request,
        JsonBody::object(
            { { QStringLiteral("name"), trimmed }, { QStringLiteral("base_updated_at"), baseUpdatedAt } }));
    const QVariantMap answer = co_await sendForMap(std::move(request), "folders/{id}");
    const QVariant updatedAt = answer.value(QStringLiteral("updated_at"));
    // The new stamp comes back as unparsed text, ready to be the next baseUpdatedAt. Its absence
    // or another type gives nullopt, since the rename itself went through.
    co_return updatedAt.typeId() == QMetaType::QString ? std::optional(updatedAt.toString()) : std::nullopt;
}

QCoro::Task<void> ApiService::deleteFolder(QString folderId)
{
    http::Request request = api::request("DELETE", { "folders", folderId });
    co_await send(std::move(request));
}

QCoro::Task<InitialSyncReply> ApiService::getSyncInitial(ListParseLedger &ledger, std::optional<QString> cursor)
{
    http::Request request = api::request("GET", { "sync", "initial" });
    const QString limit = QString::number(syncPageLimit);
    // An empty cursor counts as no cursor, so both ask for the first page with limit=50 alone.
    setQuery(request,
        cursor && !cursor->isEmpty() ? queryOf({ { "cursor", *cursor }, { "limit", limit } })
                                     : queryOf({ { "limit", limit } }));
    const QVariantMap page = co_await sendForMap(std::move(request), "sync/initial");
    // `ledger` is used here, after the await, so the caller must keep it alive until the task is
    // done.
    co_return InitialSyncReply::fromReply(page, ledger, time::clock().now());
}

QCoro::Task<std::optional<time::Instant>> ApiService::updateNote(QString noteId, time::Instant baseUpdatedAt,
    std::optional<QList<CoreBox>> boxes, std::optional<QString> detailedMd, std::optional<QString> summaryMd)
{
    // The stamp is always sent, and a part the caller leaves out gets no key. An empty text or an
    // empty box list is still a value: boxes set to an empty list sends boxes_json as [].
    JsonBody body = JsonBody::object({ { QStringLiteral("base_updated_at"), time::formatIso(baseUpdatedAt) } });
    if (detailedMd)
        body.insert(QStringLiteral("detailed_md"), *detailedMd);
    if (summaryMd)
        body.insert(QStringLiteral("summary_md"), *summaryMd);
    if (boxes)
        body.insert(QStringLiteral("boxes_json"), boxesBody(*boxes));
    http::Request request = api::request("PUT", { "notes", noteId });
    api::setBody(request, body);
    const QVariant reply = co_await send(std::move(request));
    // toMap() on a reply that is not a map gives an empty map, so such a reply ends as nullopt,
    // just like an absent or null stamp.
    const QVariant stamp = reply.toMap().value(QStringLiteral("updated_at"));
    if (isJsonNull(stamp))
        co_return std::nullopt;
    // A stamp that is present but not a readable date-time throws. The PUT has been answered by
    // then, so this exception does not mean that the note was left unsaved.
    if (stamp.typeId() != QMetaType::QString)
        throw FormatError(QStringLiteral("updated_at is a %1, not a String").arg(jsonTypeName(stamp)));
    const std::optional<time::Instant> updatedAt = time::parseIso(stamp.toString());
    if (!updatedAt)
        throw FormatError(QStringLiteral("updated_at is not a date-time"));
    co_return updatedAt;
}

QCoro::Task<NoteOriginal> ApiService::getNoteOriginal(QString noteId, ListParseLedger &ledger)
{
    http::Request request = api::request("GET", { "notes", noteId, "original" });
    const QVariant body = co_await send(std::move(request));
    const QVariantMap reply = api::requireMap(body, QStringLiteral("notes/{id}/original"));
    const QVariant exists = reply.value(QStringLiteral("exists"));
    // Only the boolean true counts. The text "true", the number 1 or an absent field all return
    // the default NoteOriginal, and the remaining fields are not read.
    if (exists.typeId() != QMetaType::Bool || !exists.toBool())
        co_return NoteOriginal {};
    const QVariant boxes = reply.value(QStringLiteral("boxes_json"));
    // The fields are not equally strict: boxes_json that is not a list becomes an empty list,
    // while a text field of the wrong type throws from textOrEmpty. Designated initializers must
    // follow the order in which the struct declares its fields.
    co_return NoteOriginal {
        .boxes
        = boxes.typeId() == QMetaType::QVariantList ? readCoreBoxes(ledger, boxes.toList(), noteId) : QList<CoreBox> {},
        .detailedMd = textOrEmpty(reply, QStringLiteral("detailed_md")),
        .exists = true,
        .summaryMd = textOrEmpty(reply, QStringLiteral("summary_md")),
    };
}

QCoro::Task<AudioUrl> ApiService::getAudioUrl(QString taskId)
{
    http::Request request = api::request("GET", { "tasks", taskId, "audio-url" });
    // Declared outside the try block so that only the request is covered by the handler; a reply
    // of the wrong shape throws from the checks below instead of being reported as retryable.
    QVariant body;
    try {
        body = co_await send(std::move(request));
    } catch (const http::RequestFailure &failure) {
        // Signed out, refused or no audio stay that way; anything else may pass.
        const int status = failure.hasResponse() ? failure.status() : 0;
        // With no response the status is 0, so a lost connection is retryable, as is a 503; a 404
        // is not.
        co_return AudioUrl { .retryable = status != 401 && status != 403 && status != 404 };
    }
    const QVariantMap reply = api::requireMap(body, QStringLiteral("tasks/{id}/audio-url"));
    const QVariant url = reply.value(QStringLiteral("url"));
    // A reply without a usable url is no exception: the caller gets a default AudioUrl and must
    // look at its url before playing.
    if (url.typeId() != QMetaType::QString || url.toString().isEmpty())
        co_return AudioUrl {};
    const QString ext = textOrEmpty(reply, QStringLiteral("ext")).trimmed();
    // An absent, null or blank extension falls back to m4a.
    co_return AudioUrl { .ext = ext.isEmpty() ? QStringLiteral("m4a") : ext, .url = url.toString() };
}

} // namespace tavoni
