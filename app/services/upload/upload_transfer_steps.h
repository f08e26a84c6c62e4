#pragma once

#include "app/services/api/upload_answers.h"
#include "app/services/upload/upload_outcome.h"
#include "platform/async/cancel_token.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tavoni {

/// The longest pause between two reads of a finalising attempt that the server's hint may ask for.
inline constexpr std::chrono::seconds longestFinalizationPollHint { 60 };
/// How long a transfer waits for the server to finalise before it gives up as not confirmed, so that one stuck
/// attempt cannot hold the single upload runner.
inline constexpr std::chrono::minutes finalizationWaitLimit { 30 };

/// Sends one chunk with up to three tries: a connection failure, a server fault or a chunk the server found damaged
/// is sent again after a short jittered pause (within 30 s in all, never before the server's retry-after); a
/// duplicate chunk counts as sent. Any other failure, and any failure once `cancel` is cancelled, goes on as it is.
/// A cancel during a pause fails as the user's cancel for the chunk's path. Waits on the process timers.
/// A duplicate chunk answers with no request id.
QCoro::Task<UploadAcknowledgement> sendChunkWithRetry(std::optional<async::CancelToken> cancel, qint64 chunkIndex,
    std::function<QCoro::Task<UploadAcknowledgement>()> send, QString uploadId);

/// Reads the processing attempt until the server has committed the transfer, and answers the committed result
/// (`committedResponseFromAttempt` of the last answer, for session `uploadId`/`sessionGeneration`). A failed or stopped
/// attempt fails with its decision; an attempt that is open for chunks of this very session again fails so that
/// the chunks are checked; an answer about another session, or one that cannot be read, ends the wait for the
/// caller's committed test. Connection failures, server faults and 429 are waited out; the hint between reads is
/// held to a minute; after 30 minutes the wait gives up as not confirmed. `isCurrent` false (the account changed)
/// and a cancel stop it as cancelled. Waits on the process clock and timers.
QCoro::Task<UploadOutcome> waitForUploadFinalization(std::optional<async::CancelToken> cancel,
    std::function<bool()> isCurrent, bool isRecording, std::function<QCoro::Task<UploadAttemptAnswer>()> fetchAttempt,
    qint64 sessionGeneration, QString uploadId);

} // namespace tavoni
