#include "app/services/api/request_kinds.h"

namespace tavoni {

namespace {

// The media type of a header value, without parameters, in lower case.
QString mediaType(const http::Request &request, QStringView header)
{
    const QString value = request.headers.values(header).value(0);
    return value.section(u';', 0, 0).trimmed().toLower();
}

} // namespace

bool isBinaryUpload(const http::Request &request)
{
    return mediaType(request, u"Content-Type") == u"application/octet-stream";
}

bool isEventStream(const http::Request &request)
{
    return mediaType(request, u"Accept") == u"text/event-stream";
}

} // namespace tavoni
