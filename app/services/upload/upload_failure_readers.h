#pragma once

#include "platform/http/request_failure.h"

#include <QString>

#include <chrono>
#include <exception>
#include <optional>

namespace tavoni {

// Readers of a failed upload request's error body. The body counts only when it is a JSON object; a missing key or
// a value of the wrong type reads as none, so the classifier falls through to its next rule instead of failing.

/// The backend request failure inside `error`: the failure itself, or the one an application failure was made
/// from; null for any other error.
const http::RequestFailure *uploadRequestFailureOf(const std::exception &error);

/// The body's "error" code when it is a text.
std::optional<QString> serverErrorCode(const http::RequestFailure &failure);
/// The body's `key` when it is a text, else the text under `key` inside its "details" object.
std::optional<QString> serverErrorDetail(const http::RequestFailure &failure, const QString &key);
/// The size limit the server named: "max_size" inside "details" when given there, else the top-level one; only a
/// number counts.
std::optional<double> serverErrorNumber(const http::RequestFailure &failure);
/// The server's wait for a rate limit (5 s to one day, as the server hints it), or one minute without a hint.
std::chrono::seconds retryAfterForRateLimit(const http::RequestFailure &failure);
/// The device refused to store the upload's data for want of space (a channel error "UPLOAD_DISK_FULL").
bool isStorageFullError(const std::exception &error);

/// The sentence for a file the server refuses for good. A recording too short to process says so; a file too
/// long or too short otherwise gets the server's own words when it gave some.
QString permanentRejectMessage(const http::RequestFailure &failure, bool isRecording);
/// "파일이 너무 커요. 500MB까지 올릴 수 있어요.": the limit in whole MB below 1 GiB, else in GB with at most one
/// decimal.
QString fileTooLargeMessage(double maxBytes);

} // namespace tavoni
