#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

/// The identity of one backend upload session, copied out of a job so that the session can still be cancelled
/// after the job has moved on.
struct MediaUploadCancelSnapshot
{
    QString mediaJobId;
    std::optional<QString> ownerUserId;
    std::optional<QString> processingAttemptId;
    std::optional<QString> serverUploadId;
    /// 0 means no session.
    std::int64_t sessionGeneration = 0;
    std::optional<QString> serverTaskId;
    /// A MediaJobServerState text.
    QString serverState;

    /// True when the snapshot names a session the backend can cancel: an attempt, an upload id and a generation.
    bool hasRemoteSession() const
    {
        return !processingAttemptId.value_or(QString()).isEmpty() && !serverUploadId.value_or(QString()).isEmpty()
            && sessionGeneration >= 1;
    }

    friend bool operator==(const MediaUploadCancelSnapshot &, const MediaUploadCancelSnapshot &) = default;
};

} // namespace tavoni
