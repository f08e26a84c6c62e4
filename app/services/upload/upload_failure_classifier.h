#pragma once

#include "app/services/api/upload_answers.h"
#include "app/services/upload/upload_failure_decision.h"

#include <QLatin1String>
#include <QString>

#include <exception>
#include <optional>

namespace tavoni {

/// The decision for one failure of an upload. `isRecording` is true for the app's own and web recordings; it
/// only changes the sentence for a recording too short to process. Never throws: a body of any shape, a missing
/// key or a value of the wrong type falls through to the next rule, and an unknown failure is a connection problem.
UploadFailureDecision classifyUploadFailure(const std::exception_ptr &error, bool isRecording = false);
UploadFailureDecision classifyUploadFailure(const std::exception &error, bool isRecording = false);

/// Whether failures of a job from `source` are classified as a recording's (the app's own and web recordings).
bool isRecordingSource(MediaJobSourceKind source);

/// How a failure is filed in the upload diagnostics.
namespace UploadFailureResult {
inline constexpr QLatin1String actionRequired("action_required");
inline constexpr QLatin1String transient("transient");
inline constexpr QLatin1String cancelled("cancelled");
inline constexpr QLatin1String retryScheduled("retry_scheduled");
inline constexpr QLatin1String sessionConflict("session_conflict");
} // namespace UploadFailureResult

/// One of the UploadFailureResult texts.
QString diagnosticFailureResult(const std::exception_ptr &error);
QString diagnosticFailureResult(const std::exception &error);

/// A failure that a processing attempt answer reports and that waits for the user, or none: the attempt's
/// "failure" object read like an error body, else its "failure_code" when it names a file the server cannot use.
std::optional<ActionRequiredDecision> recoveredUploadRejection(const UploadAttemptAnswer &attemptAnswer);

/// The decision for a processing attempt that did not commit. A failed attempt never ends in a plain retry: what
/// failed on the server does not pass by trying the same attempt again, so it waits for the user.
UploadFailureDecision classifyAttemptFailure(const UploadAttemptAnswer &attemptAnswer, bool isRecording);

} // namespace tavoni
