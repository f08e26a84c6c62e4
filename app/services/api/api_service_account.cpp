/*
 * Turns the account, consent, notice, push and metrics operations into HTTP requests and reads
 * their answers into records. An operation builds its request with the api helpers, adds a body,
 * header or account stamp where needed, and passes it to send(), which awaits the client and hands
 * back the answer's body. Operations that return a record check the body's shape first; those that
 * return nothing ignore the body and signal success by finishing without an exception. The client
 * is the one piece of shared state used here, so no operation relies on an earlier one. The
 * provider at the end throws unless a service has been installed in its place.
 */
#include "app/core/app_version.h"
#include "app/core/format_error.h"
#include "app/core/json_body.h"
#include "app/services/api/api_request.h"
#include "app/services/api/api_service.h"
#include "app/services/api/request_extras.h"
#include "platform/state/ref.h"
#include "platform/time/iso8601.h"

#include <chrono>
#include <stdexcept>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

} // namespace

ApiService::ApiService(http::Client client, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
{
}

// Hands back the body alone, so status and headers of a successful answer are lost to callers.
// Nothing is caught here, which is how request errors reach the caller unchanged. The request is
// taken by value because the coroutine frame must own it while suspended; a reference could dangle
// once the calling statement has ended.
QCoro::Task<QVariant> ApiService::send(http::Request request)
{
    const http::Response response = co_await m_client.send(std::move(request));
    co_return response.body;
}

// Posts the list as {"events": [...]}; an empty list is not filtered out and still costs a
// request. The parameters must stay by value: the batch methods return this task without awaiting
// it, so their own arguments are gone by the time it resumes.
QCoro::Task<void> ApiService::sendEvents(QStringList segments, QVariantList events, std::optional<AccountStamp> account)
{
    http::Request request = api::request("POST", segments);
    api::setBody(request, JsonBody::object({ { QStringLiteral("events"), QVariant(events) } }));
    api::stampAccount(request, account);
    co_await send(std::move(request));
}

// A QVariantMap holds its keys sorted, so the order in which a caller filled the report is not
// kept. A report whose key order matters has to build its own JsonBody, as postStorageSaver() and
// postDeviceSession() do.
QCoro::Task<void> ApiService::sendReport(QStringList segments, QVariantMap report)
{
    http::Request request = api::request("POST", segments);
    api::setBody(request, JsonBody(QVariant(report)));
    co_await send(std::move(request));
}

QCoro::Task<SessionStatus> ApiService::getSessionStatus(bool forBoot)
{
    http::Request request = api::request("GET", { "user", "session" });
    // With forBoot false none of these limits is set, and the request goes out with whatever retry
    // and time-out defaults it was built with.
    if (forBoot) {
        request.extras.insert(QLatin1String(extras::skipRetry), true);
        request.options.connectTimeout = 8s;
        request.options.receiveTimeout = 8s;
    }
    const QVariant reply = co_await send(std::move(request));
    co_return SessionStatus::fromReply(api::requireMap(reply, QStringLiteral("user/session")));
}

QCoro::Task<SessionStatus> ApiService::cancelDeletion()
{
    http::Request request = api::request("POST", { "user", "cancel-deletion" });
    const QVariant reply = co_await send(std::move(request));
    co_return SessionStatus::fromReply(api::requireMap(reply, QStringLiteral("cancel-deletion")));
}

QCoro::Task<AccountDeletion> ApiService::deleteAccount()
{
    http::Request request = api::request("DELETE", { "user" });
    api::setBody(request, JsonBody::object({ { QStringLiteral("confirm"), true } }));
    const QVariant body = co_await send(std::move(request));
    co_return AccountDeletion::fromReply(api::requireMap(body, QStringLiteral("user")));
}

QCoro::Task<QStringList> ApiService::getRequiredReconsents()
{
    http::Request request = api::request("GET", { "legal", "required-reconsents" });
    const QVariant reply = co_await send(std::move(request));
    const QVariantList list = api::requiredList(reply, QStringLiteral("required_reconsents"));
    QStringList types;
    // One item that is not text fails the whole call instead of being left out: ["terms", 3]
    // throws and "terms" is not returned. Dropping the item would hide from the caller that a
    // document still needs consent. An empty list is a valid answer and gives an empty result.
    for (const QVariant &item : list) {
        if (item.typeId() != QMetaType::QString)
            throw FormatError(QStringLiteral("응답 형식이 올바르지 않습니다: required_reconsents"));
        types.append(item.toString());
    }
    co_return types;
}

QCoro::Task<QMap<QString, QString>> ApiService::getLegalVersions()
{
    http::Request request = api::request("GET", { "legal", "versions" });
    const QVariant body = co_await send(std::move(request));
    const QVariantMap reply = api::requireMap(body, QStringLiteral("legal/versions"));
    QMap<QString, QString> versions;
    // Every entry is kept, and an empty object gives an empty map rather than an error. The values
    // go through versionText() because the server may send a version as a number or as text.
    for (auto it = reply.cbegin(); it != reply.cend(); ++it)
        versions.insert(it.key(), versionText(it.value()));
    co_return versions;
}

QCoro::Task<void> ApiService::recordConsents(
    QList<ConsentItem> items, std::optional<AccountStamp> account, bool age14Confirmed)
{
    // Consents are written in the order given, one {"type", "version"} object each. An empty list
    // is not refused here; it goes out as "items": [].
    QList<JsonBody> list;
    for (const ConsentItem &item : items)
        list.append(
            JsonBody::object({ { QStringLiteral("type"), item.type }, { QStringLiteral("version"), item.version } }));
    JsonBody body = JsonBody::object({ { QStringLiteral("items"), JsonBody::array(list) } });
    // The key is present only when the age was confirmed. False is expressed by leaving it out, so
    // the server is not sent an explicit denial.
    if (age14Confirmed)
        body.insert(QStringLiteral("age_14_confirmed"), true);
    http::Request request = api::request("POST", { "consents" });
    api::setBody(request, body);
    api::stampAccount(request, account);
    co_await send(std::move(request));
}

QCoro::Task<QList<ConsentRecord>> ApiService::getConsents()
{
    http::Request request = api::request("GET", { "consents" });
    const QVariant reply = co_await send(std::move(request));
    co_return ConsentRecord::listFromReply(api::requiredList(reply, QStringLiteral("consents")));
}

QCoro::Task<QList<Notice>> ApiService::getUnseenNotices()
{
    http::Request request = api::request("GET", { "notices" });
    const QVariant body = co_await send(std::move(request));
    const QVariantMap reply = api::requireMap(body, QStringLiteral("notices"));
    const QVariant notices = reply.value(QStringLiteral("notices"));
    // A missing "notices" key gives an invalid QVariant, whose type is not a list, so it fails
    // here just as null or text would. Only a real list, even an empty one, gets past this check.
    if (notices.typeId() != QMetaType::QVariantList)
        throw FormatError(QStringLiteral("응답 형식이 올바르지 않습니다: notices"));
    QList<Notice> parsed;
    // Unlike the list itself, single items are read leniently: three items of which the second is
    // unreadable give the first and third, in that order, with no error and no count of what was
    // left out.
    for (const QVariant &item : notices.toList()) {
        if (const std::optional<AppNotice> notice = AppNotice::tryParse(item))
            parsed.append(*notice);
    }
    co_return parsed;
}

QCoro::Task<void> ApiService::markNoticeSeen(qint64 noticeId)
{
    // The id becomes a path segment of its own as decimal text, so notice 7 is posted to
    // notices/7/seen.
    http::Request request = api::request("POST", { "notices", QString::number(noticeId), "seen" });
    co_await send(std::move(request));
}

QCoro::Task<void> ApiService::registerPushToken(QString token)
{
    // The platform this build runs on; this desktop build has no push client and never registers.
    http::Request request = api::request("POST", { "push", "register" });
    api::setBody(request,
        JsonBody::object({ { QStringLiteral("token"), token },
            { QStringLiteral("platform"), AppVersion::platform().value_or(QStringLiteral("linux")) } }));
    co_await send(std::move(request));
}

QCoro::Task<void> ApiService::unregisterPushToken(QString token, std::optional<QString> accessToken)
{
    http::Request request = api::request("POST", { "push", "unregister" });
    api::setBody(request, JsonBody::object({ { QStringLiteral("token"), token } }));
    // Set on this one request, so the client's session is not changed. When a user signs out and
    // another signs in, the old token must be used to unregister the old session's device. Without
    // accessToken no Authorization header is set here.
    if (accessToken)
        request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *accessToken);
    co_await send(std::move(request));
}

QCoro::Task<Capabilities> ApiService::getCapabilities()
{
    http::Request request = api::request("GET", { "capabilities" });
    const QVariant body = co_await send(std::move(request));
    co_return Capabilities::fromReply(api::requireMap(body, QStringLiteral("capabilities")));
}

// Not a coroutine itself: it returns the task of sendEvents() directly, so a caller that awaits it
// receives that request's completion and its exceptions. The same holds for the other two event
// batches below.
QCoro::Task<void> ApiService::postEngagementBatch(QVariantList events, std::optional<AccountStamp> account)
{
    return sendEvents({ "metrics", "engagement-batch" }, std::move(events), account);
}

QCoro::Task<void> ApiService::postAudioPlayBatch(QVariantList events)
{
    return sendEvents({ "metrics", "audio-play-batch" }, std::move(events));
}

QCoro::Task<void> ApiService::postPrefetchBatch(QVariantList events)
{
    return sendEvents({ "metrics", "prefetch-batch" }, std::move(events));
}

QCoro::Task<void> ApiService::postStorageSaver(StorageSaverReport report)
{
    // Built as a JsonBody because a QJsonObject or QVariantMap would sort the keys. Keep the
    // entries in this order when adding or changing one.
    const JsonBody body = JsonBody::object({ { QStringLiteral("swept_at"), time::formatIso(report.sweptAt) },
        { QStringLiteral("deleted_count"), report.deletedCount }, { QStringLiteral("freed_bytes"), report.freedBytes },
        { QStringLiteral("toggle_state"), report.enabled ? QStringLiteral("on") : QStringLiteral("off") } });
    http::Request request = api::request("POST", { "metrics", "storage-saver" });
    api::setBody(request, body);
    co_await send(std::move(request));
}

QCoro::Task<void> ApiService::postDeviceSession(DeviceSessionReport report)
{
    // "device_id" and "text_bytes" are sent as explicit nulls rather than left out, so the body
    // has the same seven keys in every report. The entry order matters here too.
    const JsonBody body = JsonBody::object({ { QStringLiteral("device_id"), JsonBody(QJsonValue()) },
        { QStringLiteral("session_started_at"), time::formatIso(report.sessionStartedAt) },
        { QStringLiteral("initial_load_started_at"), time::formatIso(report.initialLoadStartedAt) },
        { QStringLiteral("initial_load_finished_at"), time::formatIso(report.initialLoadFinishedAt) },
        { QStringLiteral("lecture_count"), report.lectureCount },
        { QStringLiteral("text_bytes"), JsonBody(QJsonValue()) },
        { QStringLiteral("is_power_user"), report.isPowerUser } });
    http::Request request = api::request("POST", { "metrics", "device-session" });
    api::setBody(request, body);
    co_await send(std::move(request));
}

QCoro::Task<bool> ApiService::postDiagnosticsBatch(QList<DiagnosticBatchItem> items)
{
    QList<JsonBody> events;
    for (const DiagnosticBatchItem &item : items) {
        events.append(JsonBody::object(
            { { QStringLiteral("kind"), item.kind }, { QStringLiteral("event"), JsonBody(QJsonValue(item.event)) },
                { QStringLiteral("event_at"), item.eventAt ? JsonBody(*item.eventAt) : JsonBody(QJsonValue()) },
                { QStringLiteral("seq"), JsonBody(item.seq.isUndefined() ? QJsonValue() : item.seq) } }));
    }
    http::Request request = api::request("POST", { "metrics", "diagnostics-batch" });
    api::setBody(request, JsonBody::object({ { QStringLiteral("events"), JsonBody::array(events) } }));
    try {
        QCoro::Task<QVariant> sending = send(std::move(request));
        co_await std::move(sending);
    } catch (const http::RequestFailure &failure) {
        // A BadResponse failure is turned into false, while every other kind is thrown on. The
        // caller can therefore tell a batch the server answered with an error from one that failed
        // in another way.
        if (failure.kind() != http::RequestFailure::Kind::BadResponse)
            throw;
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ApiService::postAcquisition(
    AccountStamp account, std::optional<QVariantMap> install, std::optional<QString> answer, int surveyVersion)
{
    // The two parts are independent: either, both or neither may be present, and an absent part
    // gets no key at all. The request is sent even when both are absent.
    JsonBody body;
    if (install)
        body.insert(QStringLiteral("install"), QVariant(*install));
    if (answer) {
        body.insert(QStringLiteral("survey"),
            JsonBody::object({ { QStringLiteral("answer"), *answer }, { QStringLiteral("version"), surveyVersion } }));
    }
    http::Request request = api::request("POST", { "user", "acquisition" });
    api::setBody(request, body);
    api::stampAccount(request, account);
    const QVariant reply = co_await send(std::move(request));
    // toMap() on a reply that is no object gives an empty map, so this lookup cannot fail. The
    // type checks below then keep QVariant's conversions out: {"accepted": 1} and {"accepted":
    // "true"} both count as false, although toBool() alone would make them true. A failed request
    // still throws.
    const QVariant accepted = reply.toMap().value(QStringLiteral("accepted"));
    co_return reply.typeId() == QMetaType::QVariantMap &&accepted.typeId() == QMetaType::Bool &&accepted.toBool();
}

QCoro::Task<void> ApiService::markSeen(QString marker, std::optional<QString> version, std::optional<QString> outcome,
    std::optional<int> step, std::optional<QString> exit)
{
    // Each optional that is unset is left out of the body instead of being sent as null. A step of
    // 0 is a set value and is sent.
    JsonBody body;
    if (version)
        body.insert(QStringLiteral("version"), *version);
    if (outcome)
        body.insert(QStringLiteral("outcome"), *outcome);
    if (step)
        body.insert(QStringLiteral("step"), *step);
    if (exit)
        body.insert(QStringLiteral("exit"), *exit);
    http::Request request = api::request("POST", { "user", "seen", marker });
    api::setBody(request, body);
    co_await send(std::move(request));
}

QCoro::Task<bool> ApiService::hasSeenMarker()
{
    // Asks about one fixed marker, so marks made through markSeen() under other names do not
    // affect the result.
    http::Request request = api::request("GET", { "user", "seen", "tutorial_intro" });
    const QVariant body = co_await send(std::move(request));
    const QVariantMap reply = api::requireMap(body, QStringLiteral("user/seen"));
    const QVariant seen = reply.value(QStringLiteral("seen"));
    // A missing "seen", or one that is not a boolean, reads as not seen; only a reply that is no
    // object at all fails, in requireMap() above.
    co_return seen.typeId() == QMetaType::Bool &&seen.toBool();
}

// The factory never produces a service, it only throws, so the real one must be installed before
// the first read. The lambda needs its explicit return type: with nothing but a throw in the body,
// it would be deduced as void and not fit the provider.
const state::Provider<ApiService> apiServiceProvider { QStringLiteral("apiService"), state::Lifetime::KeepAlive,
    [](state::Ref &) -> ApiService * { throw std::logic_error("no backend client is installed in this container"); } };

} // namespace tavoni
