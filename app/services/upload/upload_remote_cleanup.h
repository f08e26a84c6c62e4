#pragma once

#include "app/services/upload/media_intake.h"
#include "app/services/upload/media_upload_cancel_snapshot.h"
#include "app/services/upload/upload_owner_queue.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

class ApiService;
class MediaUploadJobDeletions;
class UploadDiagnosticService;
class UploadLedgerQueries;

/// The key of one remote session: two clean-ups with the same key never run at once.
QString remoteCleanupKey(const MediaUploadCancelSnapshot &snapshot);

/// Gets the server sessions of discarded uploads cancelled before their local data may go: one session at once
/// (`cleanup`), every clean-up that is due for an account (`schedule`, at the start of every upload cycle), and the
/// user's discard of a failed upload. The deletion states on the job are the ledger's; this decides when to ask the
/// server and which bookkeeping step follows its answer. UI thread only.
class UploadRemoteCleanup
{
public:
    /// Cancels the platform's own transfer of a session; nothing runs in the background on this platform.
    using CancelTransport = std::function<void(const MediaUploadCancelSnapshot &)>;

    /// Everything handed in must outlive this object.
    UploadRemoteCleanup(ApiService &api, MediaUploadJobDeletions &deletions, UploadLedgerQueries &queries,
        UploadDiagnosticService &diagnostics);

    /// Queues a pass over the owner's due clean-ups; does not wait.
    void schedule(const QString &ownerUserId);
    /// Cancels one session on the server and writes the answer to the ledger; a clean-up of the same session
    /// already running makes this one return at once. A failing ledger write reaches the caller.
    QCoro::Task<void> cleanup(MediaUploadCancelSnapshot snapshot);
    /// The user's discard of a failed upload: cancelled by the user, its session cancelled at once, then discarded
    /// unless the server had already taken the upload.
    QCoro::Task<UploadDiscardOutcome> discardFailedUpload(QString mediaJobId, CancelTransport cancelTransport = {});
    /// Drops the owner's queued pass; a pass already running goes on.
    void forget(const QString &ownerUserId);
    /// The pass in progress, or none.
    std::optional<async::Future<void>> runner() const;

private:
    QCoro::Task<void> pass(QString ownerUserId);
    void note(const QString &eventName, const QString &result, const MediaUploadCancelSnapshot &snapshot) const;

    ApiService &m_api;
    MediaUploadJobDeletions &m_deletions;
    UploadLedgerQueries &m_queries;
    UploadDiagnosticService &m_diagnostics;
    UploadOwnerQueue m_queue;
    QSet<QString> m_inFlight;
};

/// The run's remote clean-up; the composition root installs it.
extern const state::ServiceProvider<UploadRemoteCleanup> uploadRemoteCleanupProvider;

} // namespace tavoni
