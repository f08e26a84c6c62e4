#pragma once

#include "platform/http/request.h"
#include "platform/http/request_failure.h"

#include <qcoro/qcorotask.h>

#include <variant>

namespace tavoni::http {

/// How one interceptor step ends: hand the value on to the next step, end the request with a response, or end it
/// with a failure. Ending the request skips every later step of the chain.
template<typename Passed> class Step
{
public:
    static Step next(Passed value) { return Step(Next { std::move(value) }); }
    static Step resolve(Response response) { return Step(Resolve { std::move(response) }); }
    static Step reject(RequestFailure failure) { return Step(Reject { std::move(failure) }); }

    struct Next
    {
        Passed value;
    };
    struct Resolve
    {
        Response response;
    };
    struct Reject
    {
        RequestFailure failure;
    };
    std::variant<Next, Resolve, Reject> outcome;

private:
    explicit Step(std::variant<Next, Resolve, Reject> o)
        : outcome(std::move(o))
    {
    }
};

using RequestStep = Step<Request>;
using ResponseStep = Step<Response>;
using ErrorStep = Step<RequestFailure>;

/// One link of a client's chain. Request steps run in chain order before the request is sent; response steps (on a
/// success) and error steps (on a failure) run in the same order afterwards. A step that wants the request sent
/// again (a retry, a replay with a fresh token) sends it through the client, so the resend passes the whole chain.
/// Interceptors keep no per-request state of their own: that travels in the request's extras.
class Interceptor
{
public:
    virtual ~Interceptor() = default;
    virtual QCoro::Task<RequestStep> onRequest(Request request);
    virtual QCoro::Task<ResponseStep> onResponse(Request request, Response response);
    virtual QCoro::Task<ErrorStep> onError(Request request, RequestFailure failure);
};

} // namespace tavoni::http
