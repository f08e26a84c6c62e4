#pragma once

#include "platform/async/future.h"
#include "platform/http/request.h"

namespace tavoni::http {

/// What puts one request on the wire at the end of a client's chain. The client's own goes through the thread's
/// QNetworkAccessManager; a request that names another (`Request::transport`) goes through that one, and so do its
/// resends. Yields the response of a 2xx answer, else a RequestFailure of the same kind the client's own would
/// give for the same event on the wire, and honours the request's time-outs, cancel token and upload progress.
/// `request` holds an absolute URL and its effective time-outs. UI thread only.
class Transport
{
public:
    virtual ~Transport() = default;
    virtual async::Future<Response> send(const Request &request) = 0;
};

} // namespace tavoni::http
