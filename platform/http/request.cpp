/*
 * Small helpers around a request: the byte cap it ends up with, a JSON body, and a path built from
 * raw segments.
 */
#include "platform/http/request.h"

#include <algorithm>
#include <stdexcept>

namespace tavoni::http {

// For JSON a wish of 64 MiB becomes 16 MiB while 1 MiB stays; for the other kinds the wish is
// taken as it is.
qint64 effectiveMaxResponseBytes(const RequestOptions &options)
{
    if (options.responseKind == ResponseKind::Json)
        return std::min(options.maxResponseBytes.value_or(maxJsonResponseBytes), maxJsonResponseBytes);
    return options.maxResponseBytes.value_or(defaultMaxResponseBytes);
}

void Request::setJson(const QJsonDocument &document)
{
    body = document.toJson(QJsonDocument::Compact);
    if (!headers.contains(u"Content-Type"))
        headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
}

QString pathFromSegments(const QStringList &segments)
{
    // The segments "a b" and "c/d" give "/a%20b/c%2Fd"; an empty list gives an empty path.
    QString path;
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            throw std::invalid_argument("a path segment is empty, \".\" or \"..\"");
        // Only unreserved characters stay as they are, so "/", "?", "#" and "%" can never change the URL's shape.
        path += u'/' + QString::fromLatin1(segment.toUtf8().toPercentEncoding());
    }
    return path;
}

} // namespace tavoni::http
