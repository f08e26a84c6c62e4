/*
 * Answers the account endpoints of the fake backend from memory: deletion, consents, notices, seen
 * markers, the survey, feature switches and usage reports. The constructor registers every route
 * through one wrapper, which finds the user from the bearer token, takes the mutex and then runs
 * the handler. The public methods reach the same State under the same mutex, so a test can prepare
 * an account, let a client call, and read what was kept. Usage reports are checked for their shape
 * and not stored.
 */
#include "tests/fakebackend/fake_account_routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace tavoni::fakebackend {

// Shared by the public methods and the route handlers. Most of it is keyed by user id, while the
// required consents, switches, grace period and gone flag apply to all accounts at once.
struct FakeAccountRoutes::State
{
    explicit State(const FakeAuthService &service)
        : auth(service)
    {
    }

    // Held by reference, so the auth service has to outlive this state, including any request
    // still being answered.
    const FakeAuthService &auth;
    // Guards the members below. The auth service is asked without it.
    std::mutex mutex;
    // Document types in the order they are to be reported as pending.
    std::vector<std::string> required;
    FeatureSwitches switches;
    // Decides what is still pending; the consent list is answered from `records` instead, which
    // can also hold revoked entries.
    std::map<std::string, std::set<std::string>> accepted; // user id → document types
    std::map<std::string, std::vector<FakeNotice>> notices; // user id → notices, in the order added
    // Ids may repeat here, as marking a notice twice appends twice.
    std::map<std::string, std::vector<long long>> seen; // user id → notice ids marked seen
    std::map<std::string, std::vector<FakeSeenMarker>> markers; // user id → seen markers, in the order recorded
    // When empty, a deletion is still scheduled 30 days ahead, but the answer leaves the grace
    // period out.
    std::optional<int> deletionGraceDays = 30;
    std::map<std::string, std::string> deletions; // user id → when the account is deleted, ISO 8601
    std::map<std::string, std::vector<FakeConsentRecord>> records; // user id → consents, in the order recorded
    // A user without an entry has never answered, which is different from having answered no.
    std::map<std::string, bool> ageConfirmed; // user id → the age flag of the last consent post
    std::map<std::string, std::string> surveyAnswers; // user id → the last acquisition survey answer
    // Affects the consent post alone; the other routes keep answering as before.
    bool accountGone = false;

    // Gives the user id behind the request's token, or nothing when the header is missing, uses
    // another scheme or carries a token the auth service does not accept.
    std::optional<std::string> userOf(const RecordedRequest &request) const
    {
        const std::optional<std::string> header = request.header("Authorization");
        // rfind with position 0 matches only at the start, so this tests for the prefix, whose
        // seven characters are cut off below.
        if (!header || header->rfind("Bearer ", 0) != 0)
            return std::nullopt;
        return auth.isAccessTokenValid(header->substr(7));
    }

    // Takes no lock itself, so the caller must hold the mutex. Looking up an unknown user creates
    // an empty set, which makes every required type pending.
    std::vector<std::string> pendingFor(const std::string &user)
    {
        std::vector<std::string> pending;
        for (const std::string &type : required) {
            if (!accepted[user].count(type))
                pending.push_back(type);
        }
        return pending;
    }
};

namespace {

std::string compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The backend refuses a report of more play events than this.
constexpr qsizetype maxPlayEventsPerReport = 200;
// The backend refuses a diagnostics batch of more items than this.
constexpr qsizetype maxDiagnosticsPerBatch = 200;

// A body that is not a JSON object reads as an empty object, so handlers see missing fields and
// not a parse error.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

Reply unauthorized()
{
    return Reply::json(401, R"({"error":"UNAUTHORIZED"})");
}

// Gives an empty string when the route captured no marker, which the POST handler turns into a
// 404.
std::string markerOf(const RecordedRequest &request)
{
    const auto found = request.params.find("marker");
    return found == request.params.end() ? std::string() : found->second;
}

// Per-account markers of what the user has seen: a GET answers whether the marker was ever recorded.
template<class State, class Route> void addSeenMarkerRoutes(const Route &route)
{
    // `route` is passed in as a template parameter because it is a generic lambda, whose type
    // cannot be written out.
    route(
        "GET", "/api/v1/user/seen/:marker", [](State &state, const std::string &user, const RecordedRequest &request) {
            const std::string marker = markerOf(request);
            const std::vector<FakeSeenMarker> &recorded = state.markers[user];
            const bool seen = std::any_of(recorded.begin(), recorded.end(),
                [&marker](const FakeSeenMarker &each) { return each.marker == marker; });
            return Reply::json(200, seen ? R"({"seen":true})" : R"({"seen":false})");
        });
    route(
        "POST", "/api/v1/user/seen/:marker", [](State &state, const std::string &user, const RecordedRequest &request) {
            const std::string marker = markerOf(request);
            if (marker.empty())
                return Reply::json(404, R"({"error":"NOT_FOUND"})");
            // A missing body counts as an empty object and is stored as "{}", the same text
            // markSeen stores.
            const std::string body = request.body.empty() ? std::string("{}") : request.body;
            // Arrays and malformed text are refused here; what passes is stored as the text
            // received, not reserialised.
            if (!QJsonDocument::fromJson(QByteArray::fromStdString(body)).isObject())
                return Reply::json(400, R"({"error":"INVALID_BODY"})");
            // Repeated posts append repeated entries, so a test can count them; the GET only asks
            // whether one exists.
            state.markers[user].push_back({ marker, body });
            return Reply::json(200, "{}");
        });
}

} // namespace

FakeAccountRoutes::FakeAccountRoutes(FakeBackend &backend, const FakeAuthService &auth)
    : m_state(std::make_shared<State>(auth))
{
    // The handlers hold the state weakly: they may outlive this object on the backend's threads.
    std::weak_ptr<State> weak = m_state;
    // Wraps a handler so that it receives the state, the user id and the request, and need not
    // deal with tokens or locks. The answer is copied into the registered function because this
    // constructor's locals are gone when requests arrive.
    const auto route = [&backend, weak](const char *method, const char *path, auto answer) {
        backend.on(method, path, [weak, answer](const RecordedRequest &request) {
            // The shared pointer keeps the state alive until this request is answered, even if the
            // owner is destroyed meanwhile.
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return Reply::json(503, R"({"error":"SHUTTING_DOWN"})");
            // The user is determined before locking, so a request without a valid token gets its
            // 401 without waiting for the mutex.
            const std::optional<std::string> user = state->userOf(request);
            if (!user)
                return unauthorized();
            // Held until the handler returns. The mutex is not recursive, so a handler that called
            // one of the public methods of this class would block itself.
            std::lock_guard lock(state->mutex);
            return answer(*state, *user, request);
        });
    };

    // The account's deletion: scheduled by a request, reported by the session check, withdrawn by a cancellation.
    route("GET", "/api/v1/user/session", [](State &state, const std::string &user, const RecordedRequest &) {
        // An entry in the map is what makes a deletion pending; its time is not compared with the
        // clock, so a past date still reports as pending.
        const auto scheduled = state.deletions.find(user);
        if (scheduled == state.deletions.end())
            return Reply::json(200, R"({"account_status":"active"})");
        return Reply::json(200,
            compact({ { "account_status", "deletion_pending" },
                { "deletion_scheduled_at", QString::fromStdString(scheduled->second) } }));
    });
    route("DELETE", "/api/v1/user", [](State &state, const std::string &user, const RecordedRequest &request) {
        // Only the JSON value true confirms; the string "true", a number or a missing field is
        // refused.
        if (bodyOf(request).value("confirm") != QJsonValue(true))
            return Reply::json(400, R"({"error":"CONFIRMATION_REQUIRED"})");
        // With 7 days set, the account is scheduled for 7 days from now and the answer says 7;
        // with none set it is 30 days and the answer has only the date.
        const int days = state.deletionGraceDays.value_or(30);
        const QString at = QDateTime::currentDateTimeUtc().addDays(days).toString(Qt::ISODateWithMs);
        // A second request replaces the earlier date.
        state.deletions[user] = at.toStdString();
        QJsonObject answer { { "deletion_scheduled_at", at } };
        if (state.deletionGraceDays)
            answer.insert("grace_period_days", *state.deletionGraceDays);
        return Reply::json(200, compact(answer));
    });
    route("POST", "/api/v1/user/cancel-deletion", [](State &state, const std::string &user, const RecordedRequest &) {
        // erase returns the number of entries removed, so 0 means there was nothing to cancel.
        if (!state.deletions.erase(user))
            return Reply::json(404, R"({"error":"NO_DELETION_PENDING"})");
        return Reply::json(200, R"({"account_status":"active"})");
    });
    route(
        "GET", "/api/v1/legal/required-reconsents", [](State &state, const std::string &user, const RecordedRequest &) {
            QJsonArray pending;
            for (const std::string &type : state.pendingFor(user))
                pending.append(QString::fromStdString(type));
            return Reply::json(200, compact({ { "required_reconsents", pending } }));
        });
    // Every document a user may owe has a version; the AI-processing record is of version 3.
    route("GET", "/api/v1/legal/versions", [](State &state, const std::string &, const RecordedRequest &) {
        QJsonObject versions { { "terms", "1" }, { "privacy", "1" }, { "ai_processing", "3" } };
        for (const std::string &type : state.required) {
            // Types already listed keep their version: inserting without this check would turn "3"
            // into "1" for ai_processing when it is also required.
            if (!versions.contains(QString::fromStdString(type)))
                versions.insert(QString::fromStdString(type), "1");
        }
        return Reply::json(200, compact(versions));
    });
    route("GET", "/api/v1/consents", [](State &state, const std::string &user, const RecordedRequest &) {
        QJsonArray consents;
        // Revoked consents are listed too. One that still stands has a null revoked_at, not a
        // missing field.
        for (const FakeConsentRecord &record : state.records[user]) {
            consents.append(QJsonObject { { "type", QString::fromStdString(record.type) },
                { "version", QString::fromStdString(record.version) },
                { "revoked_at",
                    record.revokedAt ? QJsonValue(QString::fromStdString(*record.revokedAt)) : QJsonValue() } });
        }
        return Reply::json(200, compact({ { "consents", consents } }));
    });
    route("POST", "/api/v1/consents", [](State &state, const std::string &user, const RecordedRequest &request) {
        // Checked before anything is recorded, so a refused post leaves the consents and the age
        // answer untouched.
        if (state.accountGone)
            return Reply::json(410, R"({"error":"ACCOUNT_GONE"})");
        const QJsonObject body = bodyOf(request);
        // Each item settles its type for the pending list and is also kept with its version. The
        // version is not compared with those from the versions route, and a body without items
        // records nothing and still gets a 200.
        for (const QJsonValue &item : body.value("items").toArray()) {
            const std::string type = item.toObject().value("type").toString().toStdString();
            state.accepted[user].insert(type);
            state.records[user].push_back(
                { type, item.toObject().value("version").toString().toStdString(), std::nullopt });
        }
        // The AI consent comes without the age answer, which it must leave as it was.
        if (body.value("age_14_confirmed").isBool())
            state.ageConfirmed[user] = body.value("age_14_confirmed").toBool();
        return Reply::json(200, "{}");
    });
    route("GET", "/api/v1/notices", [](State &state, const std::string &user, const RecordedRequest &) {
        QJsonArray unseen;
        // The reference stays valid through the loop because the handler runs under the lock and
        // only reads here.
        const std::vector<long long> &seen = state.seen[user];
        for (const FakeNotice &notice : state.notices[user]) {
            // A notice is returned again on each request until its id is marked seen.
            if (std::find(seen.begin(), seen.end(), notice.id) == seen.end())
                unseen.append(QJsonObject { { "id", notice.id }, { "title", QString::fromStdString(notice.title) },
                    { "body", QString::fromStdString(notice.body) } });
        }
        return Reply::json(200, compact({ { "notices", unseen } }));
    });
    route(
        "POST", "/api/v1/notices/:id/seen", [](State &state, const std::string &user, const RecordedRequest &request) {
            const auto found = request.params.find("id");
            const std::string id = found == request.params.end() ? std::string() : found->second;
            // stoll would throw on text that is not a number, so anything but plain digits is
            // refused first; "-1" is refused as well.
            const bool digits = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
            if (!digits)
                return Reply::json(404, R"({"error":"NOT_FOUND"})");
            // The id is not looked up among the user's notices, so an unknown number is recorded
            // too.
            state.seen[user].push_back(std::stoll(id));
            return Reply::json(200, "{}");
        });
    // State has to be named because it cannot be deduced from the argument; the type of `route`
    // is.
    addSeenMarkerRoutes<State>(route);
    route("POST", "/api/v1/metrics/engagement-batch", [](State &, const std::string &, const RecordedRequest &request) {
        const QJsonValue events = bodyOf(request).value("events");
        // A missing field is no array either, so one test covers absent, mistyped and empty lists.
        if (!events.isArray() || events.toArray().isEmpty())
            return Reply::json(400, R"({"error":"INVALID_BODY"})");
        for (const QJsonValue &event : events.toArray()) {
            const QJsonObject fields = event.toObject();
            // One malformed event refuses the whole batch.
            if (!fields.value("event_type").isString() || !fields.value("occurred_at").isString())
                return Reply::json(400, R"({"error":"INVALID_BODY"})");
        }
        return Reply::json(200, "{}");
    });
    route(
        "POST", "/api/v1/metrics/diagnostics-batch", [](State &, const std::string &, const RecordedRequest &request) {
            const QJsonValue events = bodyOf(request).value("events");
            // Between 1 and 200 items pass; 201 are refused.
            if (!events.isArray() || events.toArray().isEmpty() || events.toArray().size() > maxDiagnosticsPerBatch)
                return Reply::json(400, R"({"error":"INVALID_BODY"})");
            for (const QJsonValue &item : events.toArray()) {
                const QJsonObject fields = item.toObject();
                const QString kind = fields.value("kind").toString();
                // A kind that is missing or not a string reads as empty text and fails both
                // comparisons.
                if ((kind != "upload" && kind != "list_parse") || !fields.value("event").isObject())
                    return Reply::json(400, R"({"error":"INVALID_BODY"})");
            }
            return Reply::json(200, "{}");
        });
    route(
        "POST", "/api/v1/user/acquisition", [](State &state, const std::string &user, const RecordedRequest &request) {
            const QJsonObject survey = bodyOf(request).value("survey").toObject();
            // The version must be a number, though only the answer is kept.
            if (!survey.value("answer").isString() || !survey.value("version").isDouble())
                return Reply::json(400, R"({"error":"INVALID_BODY"})");
            // A later answer replaces the earlier one.
            state.surveyAnswers[user] = survey.value("answer").toString().toStdString();
            return Reply::json(200, R"({"accepted":true})");
        });
    route("GET", "/api/v1/capabilities", [](State &state, const std::string &, const RecordedRequest &) {
        return Reply::json(200,
            compact(
                { { "youtube_ingest", state.switches.youtubeIngest }, { "pdf_ingest", state.switches.pdfIngest } }));
    });
    // Usage reports are taken as they come; tests read what was reported from the request log.
    route("POST", "/api/v1/metrics/audio-play-batch", [](State &, const std::string &, const RecordedRequest &request) {
        const QJsonValue events = bodyOf(request).value("events");
        // Unlike the other batches, an empty list is accepted here, so 0 to 200 events pass.
        if (!events.isArray() || events.toArray().size() > maxPlayEventsPerReport)
            return Reply::json(400, R"({"error":"INVALID_BODY"})");
        return Reply::json(200, "{}");
    });
    route("POST", "/api/v1/metrics/prefetch-batch", [](State &, const std::string &, const RecordedRequest &request) {
        const QJsonValue events = bodyOf(request).value("events");
        if (!events.isArray() || events.toArray().isEmpty())
            return Reply::json(400, R"({"error":"INVALID_BODY"})");
        for (const QJsonValue &event : events.toArray()) {
            const QJsonObject fields = event.toObject();
            // All four fields must be present with the right type; a flag sent as 0 or 1 is
            // refused.
            if (!fields.value("task_id").isString() || !fields.value("prefetched_at").isString()
                || !fields.value("size_bytes").isDouble() || !fields.value("was_played_within_7d").isBool())
                return Reply::json(400, R"({"error":"INVALID_BODY"})");
        }
        return Reply::json(200, "{}");
    });
    route("POST", "/api/v1/metrics/storage-saver", [](State &, const std::string &, const RecordedRequest &request) {
        const QJsonObject report = bodyOf(request);
        // This report is a single object, not a list of events, so its fields are read from the
        // top level.
        if (!report.value("swept_at").isString() || !report.value("deleted_count").isDouble()
            || !report.value("freed_bytes").isDouble() || !report.value("toggle_state").isString())
            return Reply::json(400, R"({"error":"INVALID_BODY"})");
        return Reply::json(200, "{}");
    });
}

// Releasing the state lets the handlers' weak pointers expire, after which the routes answer 503.
// A request already under way keeps the state until it is done.
FakeAccountRoutes::~FakeAccountRoutes() = default;

// Replaces the whole list. Consents already given stay, so a type the user accepted earlier is not
// pending when it is required again.
void FakeAccountRoutes::setRequiredConsents(std::vector<std::string> types)
{
    std::lock_guard lock(m_state->mutex);
    m_state->required = std::move(types);
}

void FakeAccountRoutes::addNotice(const std::string &user, FakeNotice notice)
{
    std::lock_guard lock(m_state->mutex);
    m_state->notices[user].push_back(std::move(notice));
}

// Has the same effect as a client's post to the seen route, and seenNotices reports both alike.
void FakeAccountRoutes::markNoticeSeen(const std::string &user, long long id)
{
    std::lock_guard lock(m_state->mutex);
    m_state->seen[user].push_back(id);
}

// Returns a copy, so the caller can read it after the lock is released while requests go on adding
// ids.
std::vector<long long> FakeAccountRoutes::seenNotices(const std::string &user) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->seen[user];
}

void FakeAccountRoutes::markSeen(const std::string &user, const std::string &marker)
{
    std::lock_guard lock(m_state->mutex);
    m_state->markers[user].push_back({ marker, "{}" });
}

// Holds the markers from markSeen as well as those posted by clients, in one sequence.
std::vector<FakeSeenMarker> FakeAccountRoutes::seenMarkers(const std::string &user) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->markers[user];
}

void FakeAccountRoutes::setFeatureSwitches(FeatureSwitches switches)
{
    std::lock_guard lock(m_state->mutex);
    m_state->switches = switches;
}

// The returned function reads the switches anew at each call, so later changes show through it. It
// holds the state weakly and gives default switches once this object is gone. As it takes the
// mutex, it must not be called where that is already held.
std::function<FeatureSwitches()> FakeAccountRoutes::featureSwitches() const
{
    return [weak = std::weak_ptr<State>(m_state)] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return FeatureSwitches {};
        std::lock_guard lock(state->mutex);
        return state->switches;
    };
}

// Applies to deletion requests made from now on; dates already scheduled do not move.
void FakeAccountRoutes::setDeletionGraceDays(std::optional<int> days)
{
    std::lock_guard lock(m_state->mutex);
    m_state->deletionGraceDays = days;
}

// Stores the text as given, without parsing it, and the session route returns it unchanged.
void FakeAccountRoutes::scheduleDeletion(const std::string &user, const std::string &at)
{
    std::lock_guard lock(m_state->mutex);
    m_state->deletions[user] = at;
}

// Gives nothing both for an unknown user and after a cancellation, since cancelling erases the
// entry.
std::optional<std::string> FakeAccountRoutes::deletionScheduledFor(const std::string &user) const
{
    std::lock_guard lock(m_state->mutex);
    const auto scheduled = m_state->deletions.find(user);
    return scheduled == m_state->deletions.end() ? std::nullopt : std::optional(scheduled->second);
}

void FakeAccountRoutes::addConsentRecord(const std::string &user, FakeConsentRecord record)
{
    std::lock_guard lock(m_state->mutex);
    // A revoked record is listed but does not count as accepted, so a required type stays pending.
    // It does not withdraw an acceptance recorded earlier. The type is read here, before the
    // record is moved away below.
    if (!record.revokedAt)
        m_state->accepted[user].insert(record.type);
    m_state->records[user].push_back(std::move(record));
}

std::vector<FakeConsentRecord> FakeAccountRoutes::consentRecords(const std::string &user) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->records[user];
}

// Empty until a consent post has carried a true or false age answer, so a test can tell "not
// asked" from "no".
std::optional<bool> FakeAccountRoutes::ageConfirmed(const std::string &user) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->ageConfirmed.find(user);
    return found == m_state->ageConfirmed.end() ? std::nullopt : std::optional<bool>(found->second);
}

// Empty when no valid survey was posted; refused posts leave an earlier answer in place.
std::optional<std::string> FakeAccountRoutes::surveyAnswer(const std::string &user) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->surveyAnswers.find(user);
    return found == m_state->surveyAnswers.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Can be switched back, after which consent posts are recorded again.
void FakeAccountRoutes::setAccountGone(bool gone)
{
    std::lock_guard lock(m_state->mutex);
    m_state->accountGone = gone;
}

} // namespace tavoni::fakebackend
