/*
 * Answers the sign-in, token, user and sign-out routes of the fake authentication service from
 * maps held in memory. A request enters through handle(), which waits while its route is held,
 * applies set failures and then calls the route's method, all under one mutex. authorize() stores
 * a code, pkceGrant() trades it for a session, and newSession() and refreshGrant() both end in
 * sessionReply(), which stores the fresh tokens. A session lives as long as its entry in
 * sessionOwners; tokens only name the session by id, so erasing that entry is enough to disable
 * them.
 */
#include "tests/fakebackend/fake_auth_state.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

namespace tavoni::fakebackend {

using Clock = std::chrono::system_clock;
using std::chrono::seconds;

namespace {

// This alphabet has no '+', '/' or padding '=', so the text can stand in a URL or between the dots
// of a token without escaping.
constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray randomBytes(int count)
{
    // The bytes start undefined; the loop below overwrites each of them before the array is
    // returned.
    QByteArray raw(count, Qt::Uninitialized);
    for (char &c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return raw;
}

std::string randomToken(int bytes)
{
    return randomBytes(bytes).toBase64(base64Url).toStdString();
}

std::string randomUuid()
{
    QByteArray raw = randomBytes(16);
    // These two masks set the version (4) and variant bits of a random UUID: a byte 0xab at index
    // 6 becomes 0x4b, and 0xff at index 8 becomes 0xbf.
    raw[6] = char((raw[6] & 0x0f) | 0x40);
    raw[8] = char((raw[8] & 0x3f) | 0x80);
    const std::string hex = raw.toHex().toStdString();
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-"
        + hex.substr(20, 12);
}

qint64 epochSeconds(Clock::time_point t)
{
    return std::chrono::duration_cast<seconds>(t.time_since_epoch()).count();
}

// The PKCE challenge for a verifier: the raw SHA-256 digest, not its hex text, in unpadded
// base64url. The 32 digest bytes give 43 characters, which must equal the client's challenge
// exactly.
std::string s256(const std::string &verifier)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
        .toBase64(base64Url)
        .toStdString();
}

std::string compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The service's error body: {"code": status, "error_code": ..., "msg": ...}.
Reply errorReply(int status, const char *code, const char *message)
{
    return Reply::json(status, compact(QJsonObject { { "code", status }, { "error_code", code }, { "msg", message } }));
}

// A key that is not in the query gives an empty string, which callers treat like an empty value.
QString queryValue(const RecordedRequest &request, const char *key)
{
    return QUrlQuery(QString::fromStdString(request.query)).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// A body that is not a JSON object becomes an empty object, so the grants see their fields as
// empty strings and answer with their usual errors instead of failing here.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

std::optional<std::string> bearerOf(const RecordedRequest &request)
{
    const std::optional<std::string> header = request.header("Authorization");
    // The scheme is compared with its exact case and one space; the token starts after those 7
    // characters.
    if (!header || header->rfind("Bearer ", 0) != 0)
        return std::nullopt;
    return header->substr(7);
}

} // namespace

std::string randomAuthToken(int bytes)
{
    return randomToken(bytes);
}

FakeAuthUser FakeAuthService::State::makeUser(
    const std::string &email, const std::string &password, const std::string &metadata, bool confirmed)
{
    // The metadata stays text here and is parsed by userJson() for each answer, so text that is
    // not a JSON object shows up as empty "user_metadata" rather than as an error.
    FakeAuthUser user { randomUuid(), email, password, confirmed, metadata };
    users[user.id] = user;
    return user;
}

QJsonObject FakeAuthService::State::userJson(const FakeAuthUser &user) const
{
    const QString provider = QStringLiteral("email");
    return QJsonObject {
        { "id", QString::fromStdString(user.id) },
        { "aud", "authenticated" },
        { "role", "authenticated" },
        { "email", QString::fromStdString(user.email) },
        { "app_metadata", QJsonObject { { "provider", provider }, { "providers", QJsonArray { provider } } } },
        { "user_metadata", QJsonDocument::fromJson(QByteArray::fromStdString(user.userMetadataJson)).object() },
        { "created_at", "2024-05-01T09:30:00.000000Z" },
        { "updated_at", "2024-05-01T09:30:00.000000Z" },
    };
}

// Builds a token with the three-part shape of a JWT, so a client can read its claims. The third
// part is random bytes: the service recognises a token by looking up its whole text in
// accessTokens, and the random part keeps two tokens of one session made in the same second apart.
std::string FakeAuthService::State::accessToken(
    const FakeAuthUser &user, const std::string &sessionId, Clock::time_point now)
{
    const auto expires = now + accessTtl;
    const QJsonObject header { { "alg", "HS256" }, { "typ", "JWT" } };
    const QJsonObject payload {
        { "sub", QString::fromStdString(user.id) },
        { "email", QString::fromStdString(user.email) },
        { "exp", epochSeconds(expires) },
        { "iat", epochSeconds(now) },
        { "aud", "authenticated" },
        { "role", "authenticated" },
        { "session_id", QString::fromStdString(sessionId) },
    };
    const std::string token = QByteArray::fromStdString(compact(header)).toBase64(base64Url).toStdString() + "."
        + QByteArray::fromStdString(compact(payload)).toBase64(base64Url).toStdString() + "." + randomToken(32);
    // The expiry is stored as a point in time, so changing accessTtl later does not move it for
    // this token.
    accessTokens[token] = Access { sessionId, user.id, expires };
    return token;
}

// Stores a new refresh token and access token for the session and returns both. Earlier tokens
// stay in their maps; refreshGrant() is what marks the old refresh token as used.
Reply FakeAuthService::State::sessionReply(const FakeAuthUser &user, const std::string &sessionId)
{
    // One time is used for the token and the answer, so "exp" in the token equals "expires_at":
    // with accessTtl at 3600, a token made at second 1000 says 4600 in both.
    const auto now = Clock::now();
    const std::string refresh = randomToken(24);
    refreshTokens[refresh] = Refresh { sessionId };
    const QJsonObject answer {
        { "access_token", QString::fromStdString(accessToken(user, sessionId, now)) },
        { "token_type", "bearer" },
        { "expires_in", qint64(accessTtl.count()) },
        { "expires_at", epochSeconds(now + accessTtl) },
        { "refresh_token", QString::fromStdString(refresh) },
        { "user", userJson(user) },
    };
    return Reply::json(200, compact(answer));
}

Reply FakeAuthService::State::newSession(const FakeAuthUser &user)
{
    const std::string sessionId = randomUuid();
    // The owner entry makes the session live; without it, refreshGrant(), user() and logout()
    // would reject the tokens made on the next line.
    sessionOwners[sessionId] = user.id;
    return sessionReply(user, sessionId);
}

// Ends the matching sessions by removing their owner entries only. Their tokens stay in the maps
// and are refused later, when the session id is no longer found.
void FakeAuthService::State::revokeWhere(
    const std::function<bool(const std::string &sessionId, const std::string &userId)> &match)
{
    std::erase_if(sessionOwners, [&](const auto &entry) { return match(entry.first, entry.second); });
}

// Checks that the token is known and unexpired, but not that its session lives: callers look in
// sessionOwners themselves. The pointer leads into accessTokens, so use it only while the mutex is
// held.
const FakeAuthService::State::Access *FakeAuthService::State::liveAccess(const std::string &token) const
{
    const auto it = accessTokens.find(token);
    // With `>=`, a token whose lifetime is 0 is expired from the start.
    if (it == accessTokens.end() || Clock::now() >= it->second.expires)
        return nullptr;
    return &it->second;
}

std::optional<Reply> FakeAuthService::State::takeFault(FakeAuthRoute route, milliseconds &delay)
{
    // The route's own delay comes first; the one for Any is used only while `delay` is still zero.
    // Delays are not used up by being read, unlike the fault counts below.
    for (FakeAuthRoute key : { route, FakeAuthRoute::Any }) {
        if (const auto it = delays.find(key); it != delays.end() && delay.count() == 0)
            delay = it->second;
    }
    // The route's own failures are spent before those of Any. With one left for Token and two for
    // Any, the first token request takes Token's and the next two requests to whatever route take
    // Any's.
    for (FakeAuthRoute key : { route, FakeAuthRoute::Any }) {
        const auto it = faults.find(key);
        if (it == faults.end() || it->second.remaining <= 0)
            continue;
        --it->second.remaining;
        const int status = it->second.status;
        if (status >= 500)
            return errorReply(status, "unexpected_failure", "Service temporarily unavailable");
        return errorReply(status, "forced_failure", "Forced failure");
    }
    return std::nullopt;
}

Reply FakeAuthService::State::authorize(const RecordedRequest &request)
{
    const QString provider = queryValue(request, "provider");
    const QString redirectTo = queryValue(request, "redirect_to");
    const QString challenge = queryValue(request, "code_challenge");
    // Lower-casing lets a client send "S256" or "s256"; pkceGrant() compares the stored method
    // with the lower-case form.
    const QString method = queryValue(request, "code_challenge_method").toLower();
    if (provider != u"kakao" && provider != u"google" && provider != u"apple")
        return errorReply(400, "validation_failed", "Unsupported provider: provider is not enabled");
    if (redirectTo.isEmpty() || challenge.isEmpty() || (method != u"s256" && method != u"plain"))
        return errorReply(400, "validation_failed", "invalid request: redirect_to and code_challenge required");

    std::string location = redirectTo.toStdString() + (redirectTo.contains(u'?') ? "&" : "?");
    if (!denyWith.empty()) {
        location += "error=" + QUrl::toPercentEncoding(QString::fromStdString(denyWith)).toStdString()
            + "&error_code=" + QUrl::toPercentEncoding(QString::fromStdString(denyWith)).toStdString()
            + "&error_description=" + QUrl::toPercentEncoding(QStringLiteral("User denied access")).toStdString();
    } else {
        const std::string code = randomUuid();
        // The code keeps the account approved at this moment, so a later change of approvedId does
        // not affect it. It can be redeemed for 300 seconds.
        codes[code] = Code { approvedId, challenge.toStdString(), method.toStdString(), Clock::now() + seconds(300) };
        location += "code=" + code;
    }
    Reply reply;
    reply.status = 302;
    reply.contentType = "text/plain";
    reply.headers.emplace_back("Location", location);
    return reply;
}

// Redeems a code once. A wrong verifier returns before the erase, so the code can still be
// redeemed with the right one; an expired code is removed when it is presented.
Reply FakeAuthService::State::pkceGrant(const QJsonObject &body)
{
    const std::string code = body.value("auth_code").toString().toStdString();
    const std::string verifier = body.value("code_verifier").toString().toStdString();
    if (code.empty() || verifier.empty())
        return errorReply(
            400, "validation_failed", "invalid request: both auth code and code verifier should be non-empty");
    const auto it = codes.find(code);
    if (it == codes.end())
        return errorReply(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
    if (Clock::now() >= it->second.expires) {
        codes.erase(it);
        return errorReply(403, "flow_state_expired", "invalid flow state, flow state has expired");
    }
    // For "s256" the verifier is hashed before comparing; authorize() lets only "plain" through
    // besides it, where the challenge is the verifier itself.
    const std::string expected = it->second.method == "s256" ? s256(verifier) : verifier;
    if (expected != it->second.challenge)
        return errorReply(403, "bad_code_verifier", "code challenge does not match previously saved code verifier");
    // The user id is copied first because erasing the code destroys the entry that `it` points to.
    const std::string userId = it->second.userId;
    codes.erase(it);
    const auto user = users.find(userId);
    if (user == users.end())
        return errorReply(404, "user_not_found", "User not found");
    return newSession(user->second);
}

Reply FakeAuthService::State::passwordGrant(const QJsonObject &body)
{
    const QString email = body.value("email").toString();
    const std::string password = body.value("password").toString().toStdString();
    for (const auto &[id, user] : users) {
        // Emails match without regard to case, passwords exactly.
        if (QString::fromStdString(user.email).compare(email, Qt::CaseInsensitive) != 0)
            continue;
        // Leaving the loop gives a wrong password the same answer as an unknown email. The
        // unconfirmed error below is reached only with the right password.
        if (user.password != password)
            break;
        if (!user.confirmed)
            return errorReply(400, "email_not_confirmed", "Email not confirmed");
        return newSession(user);
    }
    return errorReply(400, "invalid_credentials", "Invalid login credentials");
}

// Trades a refresh token for a new pair in the same session. The old token is kept and marked as
// used, so that presenting it again can be told apart from presenting an unknown one.
Reply FakeAuthService::State::refreshGrant(const QJsonObject &body)
{
    const auto it = refreshTokens.find(body.value("refresh_token").toString().toStdString());
    if (it == refreshTokens.end())
        return errorReply(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    Refresh &refresh = it->second;
    const auto owner = sessionOwners.find(refresh.sessionId);
    if (owner == sessionOwners.end())
        return errorReply(400, "session_not_found", "Session not found");
    // With a window of 10 s and a first use at second 100, a repeat at 108 gets another pair, and
    // one at 111 ends the session.
    if (refresh.used && Clock::now() - refresh.usedAt > reuseWindow) {
        // A reused token means it leaked or two clients raced: the whole session ends.
        sessionOwners.erase(owner);
        return errorReply(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    }
    // Only the first use sets the time, so repeats inside the window do not extend it.
    if (!refresh.used) {
        refresh.used = true;
        refresh.usedAt = Clock::now();
    }
    const std::string sessionId = refresh.sessionId;
    return sessionReply(users.at(owner->second), sessionId);
}

Reply FakeAuthService::State::token(const RecordedRequest &request)
{
    // The grant type is read from the query string; the JSON body carries only the grant's own
    // fields.
    const QString grant = queryValue(request, "grant_type");
    const QJsonObject body = bodyOf(request);
    if (grant == u"pkce")
        return pkceGrant(body);
    if (grant == u"password")
        return passwordGrant(body);
    if (grant == u"refresh_token")
        return refreshGrant(body);
    return errorReply(400, "validation_failed", "unsupported_grant_type");
}

Reply FakeAuthService::State::user(const RecordedRequest &request)
{
    const std::optional<std::string> token = bearerOf(request);
    const Access *access = token ? liveAccess(*token) : nullptr;
    // A missing, unknown or expired token and one whose session has ended all get the same 401.
    if (!access || !sessionOwners.contains(access->sessionId))
        return errorReply(401, "bad_jwt", "invalid JWT: unable to parse or verify signature");
    return Reply::json(200, compact(userJson(users.at(access->userId))));
}

Reply FakeAuthService::State::logout(const RecordedRequest &request)
{
    const std::optional<std::string> token = bearerOf(request);
    const Access *access = token ? liveAccess(*token) : nullptr;
    if (!access)
        return errorReply(401, "bad_jwt", "invalid JWT: unable to parse or verify signature, token is expired");
    // Here an unexpired token of an ended session gets 404, where user() answers 401.
    if (!sessionOwners.contains(access->sessionId))
        return errorReply(404, "session_not_found", "Session not found");
    const std::string sessionId = access->sessionId;
    const std::string userId = access->userId;
    const QString scope = queryValue(request, "scope");
    // "local" ends the token's own session and "others" the user's remaining ones. Another value,
    // or none, ends all of the user's sessions.
    if (scope == u"local")
        revokeWhere([&](const std::string &id, const std::string &) { return id == sessionId; });
    else if (scope == u"others")
        revokeWhere([&](const std::string &id, const std::string &u) { return u == userId && id != sessionId; });
    else
        revokeWhere([&](const std::string &, const std::string &u) { return u == userId; });
    Reply reply;
    reply.status = 204;
    return reply;
}

// Entry point of the routes. The mutex is held until the reply is built, so the route methods need
// no locking of their own and must not take it again.
Reply FakeAuthService::State::handle(FakeAuthRoute route, const RecordedRequest &request)
{
    std::unique_lock lock(mutex);
    // Waiting gives the mutex up, so other routes go on and the hold can be lifted. Nothing has
    // been handled yet: a held request uses up a failure only after its release.
    released.wait(lock, [&] { return !held.contains(route) && !held.contains(FakeAuthRoute::Any); });
    milliseconds delay { 0 };
    Reply reply = [&] {
        // Set failures come before the key check, so a request with a wrong or missing key uses
        // one up too.
        if (std::optional<Reply> fault = takeFault(route, delay))
            return *fault;
        if (route != FakeAuthRoute::Authorize && !options.publishableKey.empty()
            && request.header("apikey") != options.publishableKey)
            return Reply::json(401, R"({"message":"Invalid API key"})");
        switch (route) {
        case FakeAuthRoute::Authorize:
            return authorize(request);
        case FakeAuthRoute::Token:
            return token(request);
        case FakeAuthRoute::User:
            return user(request);
        case FakeAuthRoute::Logout:
            return logout(request);
        case FakeAuthRoute::Any:
            break;
        }
        return errorReply(404, "not_found", "Not found");
    }();
    // The delay is only noted in the reply; the backend waits it out after this method has
    // returned and let go of the mutex, so a slow route does not block the others.
    reply.delay = delay;
    for (FakeAuthRoute key : { route, FakeAuthRoute::Any }) {
        // A zero entry for the route counts as unset, so a pause set for Any still applies to it.
        if (const auto it = trickles.find(key); it != trickles.end() && it->second.count() > 0)
            return Reply::trickle(std::move(reply), it->second);
    }
    return reply;
}

} // namespace tavoni::fakebackend
