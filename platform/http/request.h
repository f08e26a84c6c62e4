#pragma once

#include "platform/async/cancel_token.h"
#include "platform/http/request_failure.h"
#include "platform/time/instant.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni::http {

class Transport;

using time::Micros;

/// How the body of a reply is handed to the caller.
enum class ResponseKind {
    Json, // decoded: a QVariantMap for an object, a QVariantList for a list, null for an empty body
    Bytes, // the raw bytes as a QByteArray
    Stream, // a BodyStream that yields the chunks as they arrive
};

/// Per-request settings; an unset value takes the client's default. A time-out of zero or less means no limit.
struct RequestOptions
{
    /// Until the connection stands (the request goes out or an answer begins).
    std::optional<Micros> connectTimeout;
    /// Longest pause while the body is being sent.
    std::optional<Micros> sendTimeout;
    /// Longest pause between pieces of the answer once the request is sent.
    std::optional<Micros> receiveTimeout;
    /// Longest time the whole exchange may take, from the send until the last byte of the answer: an answer that
    /// trickles in never trips the pause limits above. Streamed answers have none (they may rightly run for
    /// minutes); their byte cap bounds them instead.
    std::optional<Micros> deadline;
    /// Most bytes of the answer's body taken in; past it the request fails as too large and reading stops at once
    /// (up front when the announced length is already larger). Unset: the kind's default, 16 MiB for JSON and
    /// 256 MiB for bytes and streams. A larger value raises the cap of bytes and streams; JSON never goes above
    /// 16 MiB, since the decoded answer takes several times its size.
    std::optional<qint64> maxResponseBytes;
    ResponseKind responseKind = ResponseKind::Json;
    /// Told (bytes of the body sent, bytes of the body in all) while the body goes out; on the UI thread.
    std::function<void(qint64 sent, qint64 total)> uploadProgress;
};

/// The byte caps of the answer's body by kind, and the cap a request with these options ends up with.
inline constexpr qint64 maxJsonResponseBytes = qint64(16) * 1024 * 1024;
inline constexpr qint64 defaultMaxResponseBytes = qint64(256) * 1024 * 1024;
qint64 effectiveMaxResponseBytes(const RequestOptions &options);

/// One HTTP request as it travels through the interceptors and the transport. Copies are independent, except the
/// cancel token and the transport, which are shared handles.
struct Request
{
    QByteArray method = "GET";
    /// Absolute, or a path (with query) joined to the client's base URL.
    QUrl url;
    Headers headers;
    QByteArray body;
    RequestOptions options;
    std::optional<async::CancelToken> cancelToken;
    /// State of this request that interceptors keep between its sends; never sent to the server.
    QVariantMap extras;
    /// Puts the request on the wire instead of the thread's network manager; none for that manager.
    std::shared_ptr<Transport> transport;

    /// Uses `document` in compact form as the body and marks it as JSON unless a content type is already set.
    void setJson(const QJsonDocument &document);
};

/// A URL path made of `segments`, each percent-encoded so that it stays one segment ("a/b" cannot add a level and
/// ".." cannot climb). An empty segment, "." or ".." is refused with std::invalid_argument before anything is sent.
QString pathFromSegments(const QStringList &segments);

} // namespace tavoni::http
