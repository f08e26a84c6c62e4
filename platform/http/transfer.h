#pragma once

#include "platform/async/future.h"
#include "platform/http/request.h"
#include "platform/http/request_failure.h"

class QNetworkAccessManager;

namespace tavoni::http::detail {

/// Sends `request` once, with no interceptors: the response of a 2xx answer, else a RequestFailure. For a
/// streamed reply the response comes as soon as the status and headers are in, and the body follows through its
/// BodyStream. `request` must already hold an absolute URL and its effective time-outs.
async::Future<Response> startTransfer(QNetworkAccessManager &manager, const Request &request);

} // namespace tavoni::http::detail
