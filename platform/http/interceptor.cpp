/*
 * The default steps of an interceptor: each passes its value on unchanged, so a subclass overrides
 * only the steps it has work in.
 */
#include "platform/http/interceptor.h"

namespace tavoni::http {

QCoro::Task<RequestStep> Interceptor::onRequest(Request request)
{
    co_return RequestStep::next(std::move(request));
}

QCoro::Task<ResponseStep> Interceptor::onResponse(Request, Response response)
{
    co_return ResponseStep::next(std::move(response));
}

QCoro::Task<ErrorStep> Interceptor::onError(Request, RequestFailure failure)
{
    co_return ErrorStep::next(std::move(failure));
}

} // namespace tavoni::http
