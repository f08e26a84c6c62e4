#pragma once

#include "app/data/media_upload_job_entity.h"
#include "app/services/upload/upload_records.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <chrono>
#include <optional>

namespace tavoni {

class MediaImport;
class UploadAccountScope;
class UploadDiagnosticService;

/// The app's own folder of shared files waiting to be imported: "share_inbox" under the data root.
QString shareInboxDir();
/// True for a path inside (or being) the share inbox: a shared file's temporary copy, which an import moves.
bool isOwnedShareInboxSource(const QString &path);

/// Finishes imports that the end of the process cut short: copies the source again, or commits the part file the
/// source had already been moved into, or else asks the user for the file again; and closes placeholders of shared
/// files whose copy never began. Part of the start-up repair. UI thread only.
class InterruptedImports
{
public:
    /// How long one resumed import may take before the job asks for its file again.
    static constexpr std::chrono::seconds resumeLimit { 1800 };

    /// Everything handed in must outlive this object.
    InterruptedImports(UploadAccountScope &scope, MediaImport &import, UploadDiagnosticService &diagnostics);

    /// One pass over the owner's interrupted imports, one after another; a pass asked for while one runs joins it.
    QCoro::Task<void> resumeInterruptedImports(QString ownerUserId);
    /// Marks the shared-file placeholder for the user to share the file again; false when it is no longer one.
    bool markSharedImportFailed(
        const QString &mediaJobId, const std::optional<QString> &failureText, const QString &ownerUserId);
    /// Closes every shared-file placeholder whose copy no running import carries.
    void repairOrphanedSharedPlaceholders();

private:
    QCoro::Task<void> resumeAll(QString ownerUserId);
    QCoro::Task<void> resumeOne(MediaUploadJobEntity job, QString sourcePath, UploadAccountScopeToken token);
    bool tryRecoverAlreadyMovedImport(const MediaUploadJobEntity &job, const QString &sourcePath);

    UploadAccountScope &m_scope;
    MediaImport &m_import;
    UploadDiagnosticService &m_diagnostics;
    bool m_running = false;
};

/// The run's resumption of interrupted imports; the composition root installs it.
extern const state::ServiceProvider<InterruptedImports> interruptedImportsProvider;

} // namespace tavoni
