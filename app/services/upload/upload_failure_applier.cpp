/*
 * Turns the error that ended a transfer into the matching ledger writes and, when a sink is set,
 * one diagnostic event. The error is read twice: the classifier makes the decision variant, and a
 * small local reading keeps two facts about the request beside it. The ledger comes first, so the
 * event goes out only after the ledger calls returned without throwing.
 */
#include "app/services/upload/upload_failure_applier.h"

#include "app/services/upload/media_upload_job_transitions.h"
#include "app/services/upload/upload_failure_classifier.h"
#include "app/services/upload/upload_failure_readers.h"
#include "platform/http/request_failure.h"

#include <chrono>

namespace tavoni {

namespace {

struct RequestOutcome
{
    bool cancelled = false;
    bool serverFault = false;
};

RequestOutcome requestOutcomeOf(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined, so a missing error leaves here with both flags
    // false.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        const http::RequestFailure *failure = uploadRequestFailureOf(e);
        if (!failure)
            return {};
        return { .cancelled = failure->kind() == http::RequestFailure::Kind::Cancelled,
            .serverFault = failure->status() >= 500 && failure->status() <= 599 };
    } catch (...) {
        return {};
    }
}

// Joins the lambdas' call operators into one visitor, so std::visit picks the handler by the
// decision's type and a decision without a handler does not compile.
template<class... F> struct Overloaded : F...
{
    using F::operator()...;
};

} // namespace

void applyUploadFailure(MediaUploadJobTransitions &transitions, const UploadDiagnosticSink &diagnostics,
    const std::exception_ptr &error, const QString &executionAttemptId, const QString &mediaJobId,
    const std::optional<QString> &processingAttemptId, MediaJobSourceKind sourceKind)
{
    const UploadFailureDecision decision = classifyUploadFailure(error, isRecordingSource(sourceKind));
    const RequestOutcome outcome = requestOutcomeOf(error);

    // Independent of the decision: a 503 whose body advises "wait" sets this flag and still gets
    // the timed retry below.
    if (outcome.serverFault)
        transitions.updateIfCurrent(executionAttemptId, mediaJobId, { .presentationServerFailure = true });

    std::visit(Overloaded {
                   [&](const TransientWithRetryAfterDecision &d) {
                       transitions.markTransientFailureWithRetryAfter(executionAttemptId, mediaJobId, d.message,
                           std::chrono::duration_cast<std::chrono::microseconds>(d.retryAfter));
                   },
                   [&](const TransientDecision &d) {
                       transitions.markTransientFailure(executionAttemptId, mediaJobId, d.message);
                   },
                   [&](const RestartSessionDecision &d) {
                       transitions.restartAfterSessionConflictIfCurrent(
                           d.countAsFailure, executionAttemptId, mediaJobId, d.message);
                   },
                   [&](const ActionRequiredDecision &d) {
                       transitions.markActionRequired(executionAttemptId, mediaJobId, d.failureMessage, d.reason);
                   },
                   [](const IgnoreCancelledDecision &) {},
               },
        decision);

    // Calling an empty std::function would throw; the ledger is already written at this point.
    if (!diagnostics)
        return;
    try {
        UploadDiagnosticEvent event;
        event.eventName
            = outcome.cancelled ? QStringLiteral("upload_cancel_observed") : QStringLiteral("upload_failed");
        event.sourceKind = storedText(sourceKind);
        // Read from the error by separate rules, not from the decision: a plain 429 is decided as
        // a timed wait but filed as transient.
        event.result = diagnosticFailureResult(error);
        event.mediaJobId = mediaJobId;
        event.processingAttemptId = processingAttemptId;
        diagnostics(std::move(event));
    } catch (...) {
        // Diagnostics never decide an upload's fate.
    }
}

} // namespace tavoni
