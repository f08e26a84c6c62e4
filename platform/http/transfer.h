#pragma once

#include "platform/async/future.h"
#include "platform/http/request.h"
#include "platform/http/request_failure.h"

#include <variant>

class QNetworkAccessManager;

namespace tavoni::http::detail {

/// Sends `request` once, with no interceptors: the response of a 2xx answer, else a RequestFailure. For a
/// streamed reply the response comes as soon as the status and headers are in, and the body follows through its
/// BodyStream. `request` must already hold an absolute URL and its effective time-outs.
async::Future<Response> startTransfer(QNetworkAccessManager &manager, const Request &request);

/// The message of a request failed by `token`: its reason, else "cancelled".
QString cancelMessage(const async::CancelToken &token);

/// `what` with the request it is about, as failure messages carry it: method and path only, since a query or a
/// header may carry secrets.
QString describeRequest(const QString &what, const QByteArray &method, const QString &path);

/// A whole answer that came in without a transport failure, read as `kind` asks: the response of a 2xx answer (a
/// stream kind gets a stream that holds the body and has ended), else a bad response carrying status, decoded
/// body and headers. A 2xx answer whose body is not the JSON it should be fails as unknown.
std::variant<Response, RequestFailure> readAnswer(int status, const QByteArray &body, Headers headers,
    ResponseKind kind, const QByteArray &method, const QString &path);

} // namespace tavoni::http::detail
