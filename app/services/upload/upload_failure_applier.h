#pragma once

#include "app/data/media_upload_job_states.h"
#include "app/services/upload/upload_diagnostic_redaction.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace tavoni {

class MediaUploadJobTransitions;

/// Takes one diagnostic event without being awaited; whatever becomes of it never reaches the upload.
using UploadDiagnosticSink = std::function<void(UploadDiagnosticEvent)>;

/// Writes the decision for a failure of a running transfer into the job ledger through the run's fenced writes
/// (a run that no longer holds the job writes nothing), then offers "upload_cancel_observed" or "upload_failed" to
/// `diagnostics`. A server fault (5xx) is counted for the job's card before the decision is written. A failing
/// ledger write propagates; a failing diagnostic is ignored. UI thread only.
void applyUploadFailure(MediaUploadJobTransitions &transitions, const UploadDiagnosticSink &diagnostics,
    const std::exception_ptr &error, const QString &executionAttemptId, const QString &mediaJobId,
    const std::optional<QString> &processingAttemptId, MediaJobSourceKind sourceKind);

} // namespace tavoni
