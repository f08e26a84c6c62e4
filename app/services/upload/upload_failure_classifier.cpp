/*
 * Maps whatever ended an upload to a decision about what happens next, and separately to a short
 * text for the diagnostics. Both run through ordered rules where the first match wins, so moving a
 * rule changes the result for errors that fit several. Exceptions are sorted by type first, and
 * only a request failure goes on to the rules for server advice, error code and HTTP status. A
 * processing attempt's answer takes the same path, because its failure object is first wrapped as
 * a refused request.
 */
#include "app/services/upload/upload_failure_classifier.h"

#include "app/core/json_value.h"
#include "app/services/upload/upload_failure_readers.h"
#include "app/services/upload/upload_protocol.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavoni {

namespace {

using Kind = http::RequestFailure::Kind;

const QString kIntakePath = QStringLiteral("/api/v1/upload/init");
// The path a failure read from a processing attempt answer is filed under.
const QString kAttemptsPath = QStringLiteral("/api/v1/upload/attempts");

// The client names a failure by its URL path, which carries the base URL's own prefix when there is one.
bool isIntakeRequest(const http::RequestFailure &failure)
{
    return failure.path() == kIntakePath || failure.path().endsWith(kIntakePath);
}

// Three layers in order: the server's advice, then the error codes, then the bare status. A 422
// whose body says "resume" therefore ends as a connection problem and not as an invalid file.
UploadFailureDecision classifyRequestFailure(const http::RequestFailure &failure, bool isRecording)
{
    const int status = failure.status();
    const std::optional<QString> code = serverErrorCode(failure);
    const std::optional<QString> action = serverErrorDetail(failure, QStringLiteral("retry_action"));
    const std::optional<QString> category = serverErrorDetail(failure, QStringLiteral("category"));
    const auto codeIs = [&](std::initializer_list<const char *> codes) {
        if (!code)
            return false;
        for (const char *c : codes) {
            if (*code == QLatin1String(c))
                return true;
        }
        return false;
    };

    // The server's own advice on what to do next outranks what the status and the code suggest.
    if (action == QLatin1String("reinitialize"))
        return uploadDecisions::sessionRestart();
    if (action == QLatin1String("reselect"))
        return uploadDecisions::fileInvalid(permanentRejectMessage(failure, isRecording));
    // "none" settles nothing without one of these categories; a 429 with "none" and no category
    // falls through to the rate limit rule below.
    if (action == QLatin1String("none")
        && (category == QLatin1String("action_required") || category == QLatin1String("permanent")))
        return uploadDecisions::fileInvalid(permanentRejectMessage(failure, isRecording));
    if (action == QLatin1String("resume"))
        return uploadDecisions::connection();
    if (action == QLatin1String("wait"))
        return TransientWithRetryAfterDecision { retryAfterForRateLimit(failure),
            QStringLiteral("잠시 기다렸다 자동으로 이어갈게요.") };

    // These codes count only together with a 409. A 409 with another code and no advice, such as
    // UPLOAD_FINALIZATION_IN_PROGRESS, reaches the connection fallback at the end.
    if (status == 409 && codeIs({ "STALE_UPLOAD_SESSION", "IDEMPOTENCY_CONFLICT" }))
        return uploadDecisions::sessionRestart();
    // Has to stay above the status rules: a 400 carrying CHUNK_CONFLICT concerns the chunks, and
    // the 400 rule would blame the file.
    if (codeIs({ "CHUNK_INTEGRITY_ERROR", "CHUNK_CONFLICT", "UPLOAD_INTEGRITY_MISMATCH" }))
        return uploadDecisions::chunks();
    if (status == 401)
        return uploadDecisions::loginRequired();
    if (status == 400 || status == 413 || status == 422)
        return uploadDecisions::fileInvalid(permanentRejectMessage(failure, isRecording));
    // A 404 from the init request gets the intake restart; on any other path it is treated as a
    // matter of the session. Wrapping both arms in the variant gives the conditional a single
    // type.
    if (status == 404)
        return isIntakeRequest(failure) ? UploadFailureDecision(uploadDecisions::intakeRestart())
                                        : UploadFailureDecision(uploadDecisions::session());
    // Only the sentence depends on the length of the wait: 3599 seconds still gets the short-wait
    // text, 3600 the one about the limit being lifted.
    if (status == 429) {
        const std::chrono::seconds wait = retryAfterForRateLimit(failure);
        return TransientWithRetryAfterDecision { wait,
            wait < std::chrono::hours(1) ? QStringLiteral("요청이 많아 잠시 기다렸다 자동으로 이어갈게요.")
                                         : QStringLiteral("요청 제한이 풀리면 자동으로 다시 올릴게요.") };
    }
    return uploadDecisions::connection();
}

// "status_code" truncated to an integer (held within int, where no rule looks); none when it is not a number.
std::optional<int> attemptStatusCode(const QVariantMap &failure)
{
    // QVariant would convert the text "422" to a number by itself, so the type is checked first.
    // NaN is refused because it would pass through the clamp, and casting it to int is undefined.
    const QVariant value = failure.value(QStringLiteral("status_code"));
    if (!isJsonNumber(value) || std::isnan(value.toDouble()))
        return std::nullopt;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // Clamped before the cast, since converting a double outside int's range is undefined. 422.9
    // becomes 422, and 1e12 becomes the largest int, which matches no status rule.
    return int(std::clamp(std::trunc(value.toDouble()), lowest, highest));
}

// The failure object of an attempt answer as the error of a request that the server refused.
http::RequestFailure attemptRequestFailure(const QVariantMap &failure)
{
    // A missing status becomes 0, which no status rule matches, so only the advice and the codes
    // in the body can decide. The fixed BadResponse kind keeps an attempt's failure from being
    // taken for a cancellation.
    http::RequestFailure request(http::RequestFailure::Kind::BadResponse,
        QStringLiteral("the processing attempt failed"),
        http::Response { attemptStatusCode(failure).value_or(0), failure, {} });
    // This path is not the init path, so a 404 reported by an attempt leads to the session
    // decision and not to the intake restart.
    request.setRequest("GET", kAttemptsPath);
    return request;
}

} // namespace

UploadFailureDecision classifyUploadFailure(const std::exception_ptr &error, bool isRecording)
{
    if (!error)
        return uploadDecisions::connection();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // Caught by reference, so the overload below still sees the real type in its
        // dynamic_casts.
        return classifyUploadFailure(e, isRecording);
    } catch (...) {
        return uploadDecisions::connection();
    }
}

UploadFailureDecision classifyUploadFailure(const std::exception &error, bool isRecording)
{
    // Such an error already carries its decision, which is passed on unchanged before any other
    // rule looks at it.
    if (const auto *attempt = dynamic_cast<const UploadAttemptFailure *>(&error))
        return attempt->decision();
    const http::RequestFailure *request = uploadRequestFailureOf(error);
    if (request && request->kind() == Kind::Cancelled)
        return IgnoreCancelledDecision {};
    if (const auto *invalid = dynamic_cast<const UploadValidationException *>(&error))
        return uploadDecisions::fileInvalid(invalid->message());
    // Stands ahead of the request rules, so missing consent wins even over a retry_action in the
    // same body. A 403 with another code goes on to those rules.
    if (request && request->status() == 403 && serverErrorCode(*request) == QLatin1String("AI_CONSENT_REQUIRED"))
        return uploadDecisions::consentRequired();
    // Must come before the check for a missing request, or a full disk without a request behind it
    // would be called a connection problem.
    if (isStorageFullError(error))
        return uploadDecisions::storageRequired();
    if (!request)
        return uploadDecisions::connection();
    return classifyRequestFailure(*request, isRecording);
}

bool isRecordingSource(MediaJobSourceKind source)
{
    return source == MediaJobSourceKind::AppRecording || source == MediaJobSourceKind::WebRecording;
}

QString diagnosticFailureResult(const std::exception_ptr &error)
{
    if (!error)
        return UploadFailureResult::transient;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return diagnosticFailureResult(e);
    } catch (...) {
        return UploadFailureResult::transient;
    }
}

QString diagnosticFailureResult(const std::exception &error)
{
    if (dynamic_cast<const UploadValidationException *>(&error) || isStorageFullError(error))
        return UploadFailureResult::actionRequired;
    const http::RequestFailure *request = uploadRequestFailureOf(error);
    if (!request)
        return UploadFailureResult::transient;
    if (request->kind() == Kind::Cancelled)
        return UploadFailureResult::cancelled;
    // Checked before the status, so a 409 that advises "resume" is filed as transient and not as a
    // session conflict.
    if (serverErrorDetail(*request, QStringLiteral("retry_action")) == QLatin1String("resume"))
        return UploadFailureResult::transient;
    const int status = request->status();
    if (status == 400 || status == 401 || status == 413 || status == 422)
        return UploadFailureResult::actionRequired;
    // A 409 with a different code, or with none at all, counts as a session conflict.
    if (status == 409)
        return serverErrorCode(*request) == QLatin1String("UPLOAD_FINALIZATION_IN_PROGRESS")
            ? UploadFailureResult::retryScheduled
            : UploadFailureResult::sessionConflict;
    return UploadFailureResult::transient;
}

std::optional<ActionRequiredDecision> recoveredUploadRejection(const UploadAttemptAnswer &attemptAnswer)
{
    if (const std::optional<QVariantMap> &failure = attemptAnswer.failure) {
        // The answer does not tell whether the source was a recording, so the general wording is
        // used. A decision that does not wait for the user is dropped here, and the failure code
        // below still gets its chance: "wait" advice next to "file_too_large" ends as a rejection.
        const UploadFailureDecision decision = classifyUploadFailure(attemptRequestFailure(*failure), false);
        if (const auto *actionRequired = std::get_if<ActionRequiredDecision>(&decision))
            return *actionRequired;
    }
    static const QStringList fileFailures { QStringLiteral("audio_too_long"), QStringLiteral("audio_too_short"),
        QStringLiteral("file_too_large"), QStringLiteral("file_unreadable"), QStringLiteral("video_audio_failed") };
    // Codes outside the list are no rejection, so a new file problem on the server must be added
    // there to reach the user as one.
    if (!attemptAnswer.failureCode || !fileFailures.contains(*attemptAnswer.failureCode))
        return std::nullopt;
    return uploadDecisions::fileInvalid(
        attemptAnswer.failureMessage.value_or(QStringLiteral("파일을 확인한 뒤 다시 올려주세요.")));
}

UploadFailureDecision classifyAttemptFailure(const UploadAttemptAnswer &attemptAnswer, bool isRecording)
{
    std::optional<UploadFailureDecision> decision;
    // With a numeric status_code the failure object alone decides, and failure_code is not
    // consulted. Without one, only a rejection that waits for the user is taken over.
    if (const std::optional<QVariantMap> &failure = attemptAnswer.failure; failure && attemptStatusCode(*failure))
        decision = classifyUploadFailure(attemptRequestFailure(*failure), isRecording);
    else if (auto rejection = recoveredUploadRejection(attemptAnswer))
        decision = std::move(*rejection);

    const bool waitsForUser = decision && std::holds_alternative<ActionRequiredDecision>(*decision);
    // For a failed attempt a decision that would retry is replaced: status_code 429 without advice
    // gives a timed wait, which becomes the server problem here, while a 422 keeps its invalid
    // file decision.
    if (readAttemptVerdict(attemptAnswer).failed && !waitsForUser)
        return uploadDecisions::serverProblem();
    // Reached with a decision that may stand, or with none because the answer explained nothing;
    // the latter also counts as a server problem.
    return decision.value_or(uploadDecisions::serverProblem());
}

} // namespace tavoni
