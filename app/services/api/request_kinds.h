#pragma once

#include "platform/http/request.h"

namespace tavoni {

/// A raw byte upload ("Content-Type: application/octet-stream"): never budgeted or retried by the client.
bool isBinaryUpload(const http::Request &request);
/// A streamed event reply ("Accept: text/event-stream"): never budgeted or retried by the client.
bool isEventStream(const http::Request &request);

} // namespace tavoni
