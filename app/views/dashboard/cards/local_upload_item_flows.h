#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/models/lecture.h"
#include "app/views/dashboard/actions/dashboard_actions.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

namespace state {
class Container;
}

/// What the dashboard does with a card that exists only on this computer (an upload job, or a recording of the
/// older store) once it waits for the user: decide about a duplicate, make room, consent, sign in again, pick the
/// file again, name it and hand it to the uploads, or throw it away. Every job change goes through the upload
/// services, which fence it; these flows only ask, hand over and wake the upload runner. Each step after an await
/// ends silently once the dashboard is gone.
class LocalUploadItemFlows
{
public:
    /// `run` is the run whose services the flows use; nothing happens once it is gone.
    explicit LocalUploadItemFlows(QPointer<state::Container> run);

    /// A tap on a local card that waits for the user.
    QCoro::Task<void> openPendingRecording(Lecture card, DashboardScope scope);
    /// Throws a failed upload away once the user confirmed it.
    QCoro::Task<void> discardFailedUpload(Lecture card, DashboardScope scope);
    /// Deletes a recording that never reached the server, once the user confirmed it.
    QCoro::Task<void> deleteRecoveredRecording(Lecture card, DashboardScope scope);

private:
    bool alive(const DashboardScope &scope) const;
    void tell(const DashboardScope &scope, const QString &message) const;
    /// True when the job waited for a duplicate decision and the card is dealt with.
    QCoro::Task<bool> maybeHandleDuplicateMediaJob(Lecture card, QString localId,
        std::optional<MediaUploadJobEntity> job, QString localPath, DashboardScope scope);
    QCoro::Task<void> recoverAiConsent(QString localId, DashboardScope scope);
    QCoro::Task<void> reselectMediaJobFile(Lecture card, MediaUploadJobEntity job, DashboardScope scope);
    QCoro::Task<void> reselectBookJobFile(Lecture card, MediaUploadJobEntity job, DashboardScope scope);
    QCoro::Task<void> replaceAndHandOver(QString mediaJobId, QString fileName, QString sourcePath, QString title,
        std::optional<std::int64_t> pageCount, DashboardScope scope);

    QPointer<state::Container> m_run;
};

} // namespace tavoni
