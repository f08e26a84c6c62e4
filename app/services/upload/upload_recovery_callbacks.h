#pragma once

#include "app/services/upload/media_upload_attempt_recovery.h"
#include "app/services/upload/upload_attempt_recovery.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>

namespace tavoni {

class AudioExtractService;
class AudioStorage;
class UploadDiagnosticService;
class UploadFolders;

/// How the attempt recovery reaches the files on this platform: there is no background transfer to cancel, the
/// audio of a job the server finished is kept for its lecture (a video's sound extracted first), and only then
/// does the job's own copy go. UI thread only.
class UploadRecoveryCallbacks
{
public:
    /// Forgets the older version's pending recording kept under a media job id.
    using RemovePendingRecording = std::function<void(const QString &mediaJobId)>;

    /// Everything here must outlive the callbacks and every call they started.
    struct Parts
    {
        UploadFolders &folders;
        AudioExtractService &extractor;
        AudioStorage &storage;
        UploadDiagnosticService &diagnostics;
        RemovePendingRecording removePendingRecording;
    };

    explicit UploadRecoveryCallbacks(Parts parts);

    /// The four callbacks, bound to this object.
    UploadAttemptRecoveryCallbacks bound();
    /// The four callbacks over callbacks made of `parts` that live as long as the callbacks do.
    static UploadAttemptRecoveryCallbacks owning(Parts parts);

    QCoro::Task<void> cancelTransportSession(MediaUploadAttemptRecoverySnapshot snapshot);
    /// A file at the job's path; false for an empty path.
    bool sourceExists(const MediaUploadAttemptRecoverySnapshot &snapshot) const;
    /// Keeps the job's audio for the lecture `taskId`: an asset of the job already is; a video's sound is
    /// extracted into the extraction folder and kept, and the extraction removed again. True only when the audio
    /// is kept.
    QCoro::Task<bool> preserveLocalAudio(MediaUploadAttemptRecoverySnapshot snapshot, QString taskId);
    /// Deletes the job's own copy of its file (inside the app's folders only) and, for a recording, forgets its
    /// pending recording.
    QCoro::Task<void> deleteSourceAfterSuccess(MediaUploadAttemptRecoverySnapshot snapshot);

private:
    QCoro::Task<void> recordExtraction(MediaUploadAttemptRecoverySnapshot snapshot, QString taskId, QString result);

    Parts m_parts;
};

} // namespace tavoni
