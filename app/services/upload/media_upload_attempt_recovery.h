#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

/// A job as the attempt recovery saw it when it asked the server; the recovery's write is refused when the row
/// has moved on since.
struct MediaUploadAttemptRecoverySnapshot
{
    QString mediaJobId;
    QString ownerUserId;
    /// A MediaJobSourceKind text.
    QString sourceKind;
    QString localPath;
    /// A MediaJobUploadState text.
    QString uploadState;
    std::optional<QString> originalFilename;
    QString processingAttemptId;
    std::optional<QString> executionAttemptId;
    std::optional<QString> serverUploadId;
    std::int64_t sessionGeneration = 0;
    std::optional<QString> serverTaskId;

    bool hasKnownServerTask() const { return serverTaskId && !serverTaskId->isEmpty(); }

    friend bool operator==(const MediaUploadAttemptRecoverySnapshot &, const MediaUploadAttemptRecoverySnapshot &)
        = default;
};

/// What the attempt recovery does with a job after reading its processing attempt from the server.
enum class MediaUploadAttemptRecoveryAction {
    /// The session is open: the job goes back to the queue to send what is missing.
    Resume,
    /// The server is finalising: the job follows it.
    Finalizing,
    /// A fresh session for the same file.
    Restart,
    /// The server made the task.
    Complete,
    /// The job waits for the user.
    ActionRequired,
};

} // namespace tavoni
