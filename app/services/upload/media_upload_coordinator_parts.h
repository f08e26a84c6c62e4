#pragma once

#include "app/services/upload/media_intake.h"
#include "app/services/upload/media_upload_cancel_snapshot.h"
#include "platform/async/future.h"
#include "platform/ids/random_source.h"
#include "platform/time/clock.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <vector>

namespace tavoni {

class AudioAssetStore;
class AudioStorage;
class MediaUploadJobTransitions;
class NativeRecordingService;
class PendingRecordingService;
class UploadAccountScope;
class UploadCapabilities;
class UploadDiagnosticService;
class UploadFolders;
class UploadService;

/// The work that runs beside the coordinator's runs, each made once next to it: the remote clean-up of discarded
/// sessions and the attempt recovery.
struct UploadCoordinatorNeighbours
{
    /// Queues a pass over the owner's due remote clean-ups; not awaited.
    std::function<void(const QString &ownerUserId)> scheduleRemoteCleanup;
    /// Cancels one session on the server at once and writes the answer to the ledger.
    std::function<QCoro::Task<void>(MediaUploadCancelSnapshot)> cleanupRemoteSession;
    /// The user's discard of a failed upload.
    std::function<QCoro::Task<UploadDiscardOutcome>(QString mediaJobId)> discardFailedUpload;
    /// One pass of the attempt recovery for the owner, awaited.
    std::function<QCoro::Task<void>(QString ownerUserId)> reconcileServerAttempts;
    /// Drops the owner's queued clean-up and recovery passes and answers the passes still running.
    std::function<std::vector<async::Future<void>>(const QString &ownerUserId)> forgetOwner;
};

/// Everything a coordinator works with; all must outlive it.
struct MediaUploadCoordinatorParts
{
    time::Clock &clock;
    ids::RandomSource &random;
    UploadAccountScope &scope;
    UploadCapabilities &capabilities;
    MediaUploadJobTransitions &transitions;
    UploadService &transfer;
    UploadDiagnosticService &diagnostics;
    AudioStorage &audio;
    UploadFolders &folders;
    NativeRecordingService &recorder;
    AudioAssetStore &assets;
    PendingRecordingService &pendingRecordings;
    UploadCoordinatorNeighbours neighbours;
};

} // namespace tavoni
