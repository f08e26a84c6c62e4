/*
 * Puts the fake authentication routes on the backend and gives tests the controls to steer them.
 * The object is a thin front: users, sessions, faults and delays live in a state shared with the
 * route handlers, and the controls change it under its mutex while requests may be running. What
 * was asked is not kept here but filtered from the backend's request log.
 */
#include "tests/fakebackend/fake_auth_service.h"

#include "tests/fakebackend/fake_auth_state.h"

namespace tavoni::fakebackend {

namespace {

struct RouteEntry
{
    FakeAuthRoute route;
    const char *method;
    const char *path;
};

// Both the constructor and requests() read this table, so the paths served and the paths searched
// for stay the same. Paths stand without the prefix, and Any has no entry because it is only a
// filter.
constexpr RouteEntry routeTable[] = {
    { FakeAuthRoute::Authorize, "GET", "/authorize" },
    { FakeAuthRoute::Token, "POST", "/token" },
    { FakeAuthRoute::User, "GET", "/user" },
    { FakeAuthRoute::Logout, "POST", "/logout" },
};

} // namespace

FakeAuthService::FakeAuthService(FakeBackend &backend, FakeAuthOptions options)
    : m_backend(backend)
    , m_state(std::make_shared<State>())
{
    // Filled in before the options are copied and the user is made, so both hold the same
    // password; a test reads it from demoUser().
    if (options.demoPassword.empty())
        options.demoPassword = randomAuthToken(12);
    // baseUrl() and requests() read the prefix without the mutex, so the options must not change
    // after construction.
    m_state->options = options;
    const FakeAuthUser demo = m_state->makeUser(
        options.demoEmail, options.demoPassword, R"({"full_name":"데모 사용자","name":"데모"})", true);
    m_state->demoId = demo.id;
    // Sign-ins are approved as the demo user until approveAs() names another.
    m_state->approvedId = demo.id;

    // The routes hold the state, not this object, so a request that arrives after it went still finds its data.
    for (const RouteEntry &entry : routeTable) {
        backend.on(entry.method, options.prefix + entry.path,
            [state = m_state, route = entry.route](
                const RecordedRequest &request) { return state->handle(route, request); });
    }
}

FakeAuthService::~FakeAuthService()
{
    // A held request would otherwise keep the backend's stop waiting for its handler for ever.
    release();
}

FakeAuthUser FakeAuthService::demoUser() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->users.at(m_state->demoId);
}

FakeAuthUser FakeAuthService::addUser(
    const std::string &email, const std::string &password, const std::string &userMetadataJson, bool confirmed)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->makeUser(email, password, userMetadataJson, confirmed);
}

void FakeAuthService::approveAs(const std::string &userId)
{
    std::lock_guard lock(m_state->mutex);
    m_state->approvedId = userId;
}

void FakeAuthService::denyAuthorization(const std::string &error)
{
    std::lock_guard lock(m_state->mutex);
    m_state->denyWith = error;
}

void FakeAuthService::setAccessTokenTtl(std::chrono::seconds ttl)
{
    std::lock_guard lock(m_state->mutex);
    m_state->accessTtl = ttl;
}

void FakeAuthService::setRefreshReuseWindow(std::chrono::seconds window)
{
    std::lock_guard lock(m_state->mutex);
    m_state->reuseWindow = window;
}

void FakeAuthService::failNext(int count, int status, FakeAuthRoute route)
{
    std::lock_guard lock(m_state->mutex);
    // Replaces what was set for this route before; counts do not add up.
    m_state->faults[route] = State::Fault { count, status };
}

void FakeAuthService::setDelay(milliseconds delay, FakeAuthRoute route)
{
    std::lock_guard lock(m_state->mutex);
    m_state->delays[route] = delay;
}

void FakeAuthService::hold(FakeAuthRoute route)
{
    std::lock_guard lock(m_state->mutex);
    m_state->held.insert(route);
}

void FakeAuthService::release()
{
    {
        std::lock_guard lock(m_state->mutex);
        // Frees all held routes at once. The lock ends before the waiters are woken, so they do
        // not run straight into a mutex still held here.
        m_state->held.clear();
    }
    m_state->released.notify_all();
}

void FakeAuthService::setTrickle(milliseconds pause, FakeAuthRoute route)
{
    std::lock_guard lock(m_state->mutex);
    m_state->trickles[route] = pause;
}

void FakeAuthService::revokeSessionsOf(const std::string &userId)
{
    std::lock_guard lock(m_state->mutex);
    m_state->revokeWhere([&](const std::string &, const std::string &owner) { return owner == userId; });
}

std::optional<std::string> FakeAuthService::isAccessTokenValid(const std::string &token) const
{
    std::lock_guard lock(m_state->mutex);
    // A live token is not enough: its session must still be on record, so a token can turn invalid
    // before it expires. The user id is copied out while the lock is held.
    const State::Access *access = m_state->liveAccess(token);
    if (!access || !m_state->sessionOwners.contains(access->sessionId))
        return std::nullopt;
    return access->userId;
}

std::string FakeAuthService::baseUrl() const
{
    return m_backend.baseUrl() + m_state->options.prefix;
}

std::vector<RecordedRequest> FakeAuthService::requests(FakeAuthRoute route) const
{
    std::vector<RecordedRequest> found;
    for (const RecordedRequest &request : m_backend.requests()) {
        for (const RouteEntry &entry : routeTable) {
            // The entries differ in path, so a request matches at most one and is not listed
            // twice, even for Any. A known path asked with another method is left out.
            if ((route == FakeAuthRoute::Any || route == entry.route) && request.method == entry.method
                && request.path == m_state->options.prefix + entry.path)
                found.push_back(request);
        }
    }
    return found;
}

} // namespace tavoni::fakebackend
