#include "platform/http/request.h"

#include <stdexcept>

namespace tavoni::http {

void Request::setJson(const QJsonDocument &document)
{
    body = document.toJson(QJsonDocument::Compact);
    if (!headers.contains(u"Content-Type"))
        headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
}

QString pathFromSegments(const QStringList &segments)
{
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
