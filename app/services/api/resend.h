#pragma once

#include "platform/http/client.h"
#include "platform/http/interceptor.h"

namespace tavoni {

/// Sends `request` again through the whole chain of `client` for an error step: its response resolves the request,
/// its failure ends it (the resend already passed every step). With the client gone, `failure` is passed on.
QCoro::Task<http::ErrorStep> resendThroughChain(
    http::WeakClient client, http::Request request, http::RequestFailure failure);

} // namespace tavoni
