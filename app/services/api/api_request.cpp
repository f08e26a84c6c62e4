/*
 * Common steps for endpoint code: create a request under the API root, fill in its query, body and
 * account mark in place, then check the shape of the reply before its fields are read. A reply of
 * the wrong shape ends in an exception, not in an empty value.
 */
#include "app/services/api/api_request.h"

#include "app/core/format_error.h"
#include "app/core/list_parse.h"
#include "app/services/api/request_extras.h"
#include "platform/http/client.h"

namespace tavoni::api {

http::Request request(const QByteArray &method, const QStringList &segments)
{
    http::Request out;
    out.method = method;
    out.url = QUrl(http::pathFromSegments(QStringList { QStringLiteral("api"), QStringLiteral("v1") } + segments));
    return out;
}

void setQuery(http::Request &request, const QList<std::pair<QString, QString>> &pairs)
{
    QStringList parts;
    // Encoding the value keeps "a&b=c" one value, as "a%26b%3Dc". Keys are written as they are, so
    // they must need no encoding.
    for (const auto &[key, value] : pairs)
        parts.append(key + u'=' + QString::fromLatin1(value.toUtf8().toPercentEncoding()));
    request.url.setQuery(parts.join(u'&'), QUrl::StrictMode);
}

void setBody(http::Request &request, const JsonBody &body)
{
    request.body = body.toJson();
}

void stampAccount(http::Request &request, const std::optional<AccountStamp> &account)
{
    if (account)
        setRequestAccount(request, *account);
}

QVariantMap requireMap(const QVariant &reply, const QString &what)
{
    // Tested explicitly because toMap would turn a list or a text into an empty map and hide the
    // wrong reply.
    if (reply.typeId() != QMetaType::QVariantMap)
        throw FormatError(QStringLiteral("응답 형식이 올바르지 않습니다: ") + what);
    return reply.toMap();
}

QVariantList requiredList(const QVariant &reply, const QString &key)
{
    return requireListField(reply, key);
}

} // namespace tavoni::api
