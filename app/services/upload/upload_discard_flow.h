#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/services/upload/media_intake.h"
#include "platform/state/service.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tavoni {

class MediaUploadJobRecoveryTransitions;

/// Throwing a failed upload away after the user confirmed it: one open confirmation per job, and while it is open
/// the job is held back from its automatic retry. UI thread only.
class UploadDiscardFlow
{
public:
    /// Asks the user about the job as it is stored; true when the user agreed.
    using Confirm = std::function<QCoro::Task<bool>(MediaUploadJobEntity job)>;
    /// The upload engine's discard of a failed upload: cancels the job, its backend session and its files.
    using DiscardFailedUpload = std::function<QCoro::Task<UploadDiscardOutcome>(QString mediaJobId)>;

    /// `holds` must outlive the flow.
    UploadDiscardFlow(MediaUploadJobRecoveryTransitions &holds, DiscardFailedUpload discardFailedUpload);

    /// Declined at once while a confirmation for the job is open, and when the user says no; not discardable when
    /// the job is not a failed one or a run holds it. The hold taken for the question is given back on every way
    /// out, a failure included.
    QCoro::Task<UploadDiscardOutcome> discardFailedUploadAfterConfirm(Confirm confirm, QString mediaJobId);

private:
    MediaUploadJobRecoveryTransitions &m_holds;
    DiscardFailedUpload m_discardFailedUpload;
    QSet<QString> m_openConfirmations;
};

/// The run's discard flow; the composition root installs it.
extern const state::ServiceProvider<UploadDiscardFlow> uploadDiscardFlowProvider;

} // namespace tavoni
