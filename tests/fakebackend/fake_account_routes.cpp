#include "tests/fakebackend/fake_account_routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace tavoni::fakebackend {

struct FakeAccountRoutes::State
{
    explicit State(const FakeAuthService &service)
        : auth(service)
    {
    }

    const FakeAuthService &auth;
    std::mutex mutex;
    std::vector<std::string> required;
    FeatureSwitches switches;
    std::map<std::string, std::set<std::string>> accepted; // user id → document types

    std::optional<std::string> userOf(const RecordedRequest &request) const
    {
        const std::optional<std::string> header = request.header("Authorization");
        if (!header || header->rfind("Bearer ", 0) != 0)
            return std::nullopt;
        return auth.isAccessTokenValid(header->substr(7));
    }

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

QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

Reply unauthorized()
{
    return Reply::json(401, R"({"error":"UNAUTHORIZED"})");
}

} // namespace

FakeAccountRoutes::FakeAccountRoutes(FakeBackend &backend, const FakeAuthService &auth)
    : m_state(std::make_shared<State>(auth))
{
    // The handlers hold the state weakly: they may outlive this object on the backend's threads.
    std::weak_ptr<State> weak = m_state;
    const auto route = [&backend, weak](const char *method, const char *path, auto answer) {
        backend.on(method, path, [weak, answer](const RecordedRequest &request) {
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return Reply::json(503, R"({"error":"SHUTTING_DOWN"})");
            const std::optional<std::string> user = state->userOf(request);
            if (!user)
                return unauthorized();
            std::lock_guard lock(state->mutex);
            return answer(*state, *user, request);
        });
    };

    route("GET", "/api/v1/user/session", [](State &, const std::string &, const RecordedRequest &) {
        return Reply::json(200, R"({"account_status":"active"})");
    });
    route(
        "GET", "/api/v1/legal/required-reconsents", [](State &state, const std::string &user, const RecordedRequest &) {
            QJsonArray pending;
            for (const std::string &type : state.pendingFor(user))
                pending.append(QString::fromStdString(type));
            return Reply::json(200, compact({ { "required_reconsents", pending } }));
        });
    route("GET", "/api/v1/legal/versions", [](State &, const std::string &, const RecordedRequest &) {
        return Reply::json(200, R"({"terms":"1","privacy":"1","ai_processing":"1"})");
    });
    route("GET", "/api/v1/consents", [](State &state, const std::string &user, const RecordedRequest &) {
        QJsonArray consents;
        for (const std::string &type : state.accepted[user])
            consents.append(QJsonObject { { "type", QString::fromStdString(type) }, { "version", "1" } });
        return Reply::json(200, compact({ { "consents", consents } }));
    });
    route("POST", "/api/v1/consents", [](State &state, const std::string &user, const RecordedRequest &request) {
        const QJsonArray items
            = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object().value("items").toArray();
        for (const QJsonValue &item : items)
            state.accepted[user].insert(item.toObject().value("type").toString().toStdString());
        return Reply::json(200, "{}");
    });
    route("GET", "/api/v1/notices",
        [](State &, const std::string &, const RecordedRequest &) { return Reply::json(200, R"({"notices":[]})"); });
    route("GET", "/api/v1/capabilities", [](State &state, const std::string &, const RecordedRequest &) {
        return Reply::json(200,
            compact(
                { { "youtube_ingest", state.switches.youtubeIngest }, { "pdf_ingest", state.switches.pdfIngest } }));
    });
    // Usage reports are taken as they come; tests read what was reported from the request log.
    route("POST", "/api/v1/metrics/audio-play-batch", [](State &, const std::string &, const RecordedRequest &request) {
        const QJsonValue events = bodyOf(request).value("events");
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
            if (!fields.value("task_id").isString() || !fields.value("prefetched_at").isString()
                || !fields.value("size_bytes").isDouble() || !fields.value("was_played_within_7d").isBool())
                return Reply::json(400, R"({"error":"INVALID_BODY"})");
        }
        return Reply::json(200, "{}");
    });
    route("POST", "/api/v1/metrics/storage-saver", [](State &, const std::string &, const RecordedRequest &request) {
        const QJsonObject report = bodyOf(request);
        if (!report.value("swept_at").isString() || !report.value("deleted_count").isDouble()
            || !report.value("freed_bytes").isDouble() || !report.value("toggle_state").isString())
            return Reply::json(400, R"({"error":"INVALID_BODY"})");
        return Reply::json(200, "{}");
    });
}

FakeAccountRoutes::~FakeAccountRoutes() = default;

void FakeAccountRoutes::setRequiredConsents(std::vector<std::string> types)
{
    std::lock_guard lock(m_state->mutex);
    m_state->required = std::move(types);
}

void FakeAccountRoutes::setFeatureSwitches(FeatureSwitches switches)
{
    std::lock_guard lock(m_state->mutex);
    m_state->switches = switches;
}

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

} // namespace tavoni::fakebackend
