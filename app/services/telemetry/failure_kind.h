#pragma once

#include <QString>

#include <exception>

namespace tavoni {

/// A failure as the reporting services log it: a request failure's kind and status ("badResponse, HTTP 503"),
/// any other failure's type. Never its text: a request's text may name its address, and these requests carry the
/// bearer token.
QString failureKind(const std::exception_ptr &failure);

} // namespace tavoni
