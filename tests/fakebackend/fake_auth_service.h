#pragma once

#include "tests/fakebackend/fake_backend.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavoni::fakebackend {

/// One account of the fake authentication service.
struct FakeAuthUser
{
    std::string id;
    std::string email;
    std::string password;
    bool confirmed = true;
    /// A JSON object text with the profile fields ("full_name", "name", "avatar_url").
    std::string userMetadataJson = "{}";
};

struct FakeAuthOptions
{
    /// Where the service sits on the backend: the path of the authentication endpoint setting.
    std::string prefix = "/auth/v1";
    std::string demoEmail = "demo@example.com";
    /// Empty: a random password made when the service is made.
    std::string demoPassword;
    /// When not empty, every request but the browser's authorisation must carry it as "apikey".
    std::string publishableKey;
};

/// The service's routes, for knobs and the request log.
enum class FakeAuthRoute { Any, Authorize, Token, User, Logout };

/// The hosted authentication service as the app's client speaks it, served from a FakeBackend (so the backend and
/// the service can share one port): the authorisation page with PKCE codes, the token grants pkce / password /
/// refresh_token with rotation, the user, and sign-out. Thread-safe: the backend answers on its own threads. The
/// backend must outlive the service's use; the routes stay valid even if this object goes first.
class FakeAuthService
{
public:
    explicit FakeAuthService(FakeBackend &backend, FakeAuthOptions options = {});
    /// Releases held requests.
    ~FakeAuthService();
    FakeAuthService(const FakeAuthService &) = delete;
    FakeAuthService &operator=(const FakeAuthService &) = delete;

    /// The account made at start from the options.
    FakeAuthUser demoUser() const;
    /// Adds an account with a fresh id and returns it.
    FakeAuthUser addUser(const std::string &email, const std::string &password,
        const std::string &userMetadataJson = "{}", bool confirmed = true);

    /// The account the authorisation page signs in without asking (the demo account unless set).
    void approveAs(const std::string &userId);
    /// Makes the authorisation page send the browser back with `error` (and no code); empty restores approval.
    void denyAuthorization(const std::string &error = "access_denied");
    /// Lifetime of new access tokens (3600 s unless set; 0 makes them expired at once).
    void setAccessTokenTtl(std::chrono::seconds ttl);
    /// How long a used refresh token may be used again (none unless set).
    void setRefreshReuseWindow(std::chrono::seconds window);
    /// The next `count` requests to `route` are answered with `status` and an error body of the service.
    void failNext(int count, int status = 503, FakeAuthRoute route = FakeAuthRoute::Any);
    /// Answers of `route` wait `delay` before they are sent (0 removes the delay).
    void setDelay(milliseconds delay, FakeAuthRoute route = FakeAuthRoute::Any);
    /// Requests to `route` wait, unanswered and not yet handled, until release(), so a test can make requests overlap
    /// with one it keeps open. The service going releases them too.
    void hold(FakeAuthRoute route);
    /// Lets every held request be handled.
    void release();
    /// Answers of `route` are sent one byte at a time, `pause` between bytes (0 sends them whole again).
    void setTrickle(milliseconds pause, FakeAuthRoute route = FakeAuthRoute::Any);
    /// Ends every session of `userId` on the server: its refresh and access tokens stop working.
    void revokeSessionsOf(const std::string &userId);

    /// The user id an access token belongs to while it is unexpired and its session lives; none otherwise.
    std::optional<std::string> isAccessTokenValid(const std::string &token) const;

    /// "http://127.0.0.1:<port>" + prefix; valid once the backend listens.
    std::string baseUrl() const;
    /// Requests the backend received on the service's routes (`route` Any: all of them), in arrival order.
    std::vector<RecordedRequest> requests(FakeAuthRoute route = FakeAuthRoute::Any) const;

private:
    struct State;
    FakeBackend &m_backend;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::fakebackend
