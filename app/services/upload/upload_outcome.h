#pragma once

#include <QString>

#include <optional>

namespace tavoni {

/// How a transfer ended: read from the intake answer for a duplicate or a transfer the server committed at once,
/// else from the attempt answer that ended the finalisation wait.
struct UploadOutcome
{
    /// The server holds the same file as a lecture already; nothing was sent.
    bool duplicate = false;
    /// The server's words on the duplicate.
    std::optional<QString> message;
    std::optional<QString> existingTaskId;
    /// The task the upload became.
    std::optional<QString> taskId;
    /// Its status: the intake's "status", or the attempt's "task_status".
    std::optional<QString> status;
    /// The committed test (upload_protocol.h) passed on the answer.
    bool committed = false;
    /// The session, once one was opened.
    std::optional<QString> uploadId;
    std::optional<qint64> sessionGeneration;
    /// Audio that the transfer extracted from a video and left on disk; never a server's word.
    std::optional<QString> localAudioPath;

    friend bool operator==(const UploadOutcome &, const UploadOutcome &) = default;
};

} // namespace tavoni
