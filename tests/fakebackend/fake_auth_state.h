#pragma once

// Inside the fake authentication service: its data and the answers of its routes. Not for tests to include.

#include "tests/fakebackend/fake_auth_service.h"

#include <QJsonObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace tavoni::fakebackend {

struct FakeAuthService::State
{
    using Clock = std::chrono::system_clock;
    using seconds = std::chrono::seconds;

    struct Code
    {
        std::string userId;
        std::string challenge;
        std::string method;
        Clock::time_point expires;
    };
    struct Refresh
    {
        std::string sessionId;
        bool used = false;
        Clock::time_point usedAt;
    };
    struct Access
    {
        std::string sessionId;
        std::string userId;
        Clock::time_point expires;
    };
    struct Fault
    {
        int remaining = 0;
        int status = 503;
    };

    mutable std::mutex mutex;
    FakeAuthOptions options;
    std::map<std::string, FakeAuthUser> users;
    std::string demoId;
    std::string approvedId;
    std::string denyWith;
    seconds accessTtl { 3600 };
    seconds reuseWindow { 0 };
    std::map<std::string, Code> codes;
    std::map<std::string, std::string> sessionOwners; // live sessions: id -> user id
    std::map<std::string, Refresh> refreshTokens;
    std::map<std::string, Access> accessTokens;
    std::map<FakeAuthRoute, Fault> faults;
    std::map<FakeAuthRoute, milliseconds> delays;
    std::set<FakeAuthRoute> held;
    std::condition_variable released;
    std::map<FakeAuthRoute, milliseconds> trickles;

    // Every member below expects the caller to hold `mutex`, except handle(), which takes it.
    FakeAuthUser makeUser(
        const std::string &email, const std::string &password, const std::string &metadata, bool confirmed);
    QJsonObject userJson(const FakeAuthUser &user) const;
    std::string accessToken(const FakeAuthUser &user, const std::string &sessionId, Clock::time_point now);
    /// New tokens of `sessionId` for `user`, as the token answer the client persists.
    Reply sessionReply(const FakeAuthUser &user, const std::string &sessionId);
    Reply newSession(const FakeAuthUser &user);
    void revokeWhere(const std::function<bool(const std::string &sessionId, const std::string &userId)> &match);
    const Access *liveAccess(const std::string &token) const;
    /// A fault or delay set for `route` (or for every route), taken once.
    std::optional<Reply> takeFault(FakeAuthRoute route, milliseconds &delay);
    Reply authorize(const RecordedRequest &request);
    Reply pkceGrant(const QJsonObject &body);
    Reply passwordGrant(const QJsonObject &body);
    Reply refreshGrant(const QJsonObject &body);
    Reply token(const RecordedRequest &request);
    Reply user(const RecordedRequest &request);
    Reply logout(const RecordedRequest &request);
    Reply handle(FakeAuthRoute route, const RecordedRequest &request);
};

/// Base64url text of `bytes` random bytes.
std::string randomAuthToken(int bytes);

} // namespace tavoni::fakebackend
