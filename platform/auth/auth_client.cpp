/*
 * Builds two value types of the authentication code: errors, and sessions read from JSON.
 * Session::fromJson() serves both a fresh token answer and text persisted earlier, settles the
 * expiry from the first usable source and produces the text to store. It throws AuthError for
 * unusable input, so a session it returns has an access token and a user id, though its refresh
 * token may be empty.
 */
#include "platform/auth/auth_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace tavoni::auth {

// m_what is declared last, so it is made from the finished m_message member and not from the moved
// parameter. It owns the bytes that what() points to, which stay valid as long as the error lives.
AuthError::AuthError(Kind kind, QString message, int status, QString code)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_status(status)
    , m_code(std::move(code))
    , m_what(m_message.toUtf8())
{
}

namespace {

// The "exp" claim of a JWT access token, 0 when the token is no JWT or carries none. Only read to know when to
// renew the token; the service checks the signature, the client never trusts the claim for anything else.
qint64 tokenExpiry(const QString &accessToken)
{
    const QStringList parts = accessToken.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return 0;
    const QByteArray payload = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
    const QJsonValue exp = QJsonDocument::fromJson(payload).object().value(u"exp");
    return exp.isDouble() && exp.toDouble() > 0 ? qint64(exp.toDouble()) : 0;
}

} // namespace

Session Session::fromJson(const QByteArray &json, qint64 nowSeconds)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw AuthError(AuthError::Kind::Api, QStringLiteral("session is not a JSON object"));
    const QJsonObject object = document.object();
    const QJsonObject user = object.value(u"user").toObject();

    Session session;
    session.accessToken = object.value(u"access_token").toString();
    session.refreshToken = object.value(u"refresh_token").toString();
    session.user.id = user.value(u"id").toString();
    if (session.accessToken.isEmpty() || session.user.id.isEmpty())
        throw AuthError(AuthError::Kind::Api, QStringLiteral("session lacks an access token or a user id"));
    if (const QJsonValue email = user.value(u"email"); email.isString())
        session.user.email = email.toString();
    session.user.userMetadata = user.value(u"user_metadata").toObject().toVariantMap();

    QJsonObject completed = object;
    // A value that is not a number counts as absent. With nowSeconds 1000 and "expires_in" 3600
    // the expiry becomes 4600.
    if (const QJsonValue expiresAt = object.value(u"expires_at"); expiresAt.isDouble()) {
        session.expiresAt = qint64(expiresAt.toDouble());
    } else if (const QJsonValue expiresIn = object.value(u"expires_in"); expiresIn.isDouble()) {
        session.expiresAt = nowSeconds + qint64(expiresIn.toDouble());
    } else {
        session.expiresAt = tokenExpiry(session.accessToken);
    }
    // The absolute time has to go into the stored text: "expires_in" counts from the moment of
    // reading, so the same session reread at 5000 would otherwise seem to last until 8600. An
    // unknown expiry is left out.
    if (!object.value(u"expires_at").isDouble() && session.expiryKnown())
        completed.insert(u"expires_at", session.expiresAt);
    session.json = QJsonDocument(completed).toJson(QJsonDocument::Compact);
    return session;
}

} // namespace tavoni::auth
