/*
 * Carries an upload through its two unreliable stages: sending a chunk and waiting for the server
 * to settle the whole transfer. Both coroutines make their request through a callback, look for an
 * HTTP failure inside whatever it throws, rethrow what another try cannot help and otherwise pause
 * before the next round. The pauses take the cancel token, and each loop checks that token again
 * after the pause, before it makes another request.
 */
#include "app/services/upload/upload_transfer_steps.h"

#include "app/core/backoff.h"
#include "app/core/retry.h"
#include "app/core/retry_jitter.h"
#include "app/services/upload/upload_cancellation.h"
#include "app/services/upload/upload_failure_classifier.h"
#include "app/services/upload/upload_failure_decision.h"
#include "app/services/upload/upload_failure_readers.h"
#include "app/services/upload/upload_protocol.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"

#include <cmath>

namespace tavoni {

namespace {

using std::chrono::microseconds;
using Kind = http::RequestFailure::Kind;

void throwIfStopped(const std::optional<async::CancelToken> &cancel, const std::function<bool()> &isCurrent)
{
    // The cancel is tested first, so it wins when the account has changed as well. An empty
    // `isCurrent` counts as still current.
    throwIfUploadCancelled(cancel, uploadAttemptsPath);
    if (isCurrent && !isCurrent())
        throw cancelledUploadRequest(UploadCancelReason::accountSwitch, uploadAttemptsPath);
}

// The pause before the next read of a finalising attempt, before its jitter.
microseconds nextPollDelay(std::optional<double> hintSeconds, int polls, std::optional<microseconds> serverRetryAfter)
{
    microseconds delay;
    // A missing, infinite, NaN, zero or negative hint falls through to the fixed steps below.
    if (hintSeconds && std::isfinite(*hintSeconds) && *hintSeconds > 0) {
        // Capping before the conversion keeps the value within qint64. Rounding up never polls
        // earlier than asked: 1.2345 s becomes 1235 ms, and 90 s becomes 60000 ms.
        const double seconds = std::min<double>(*hintSeconds, double(longestFinalizationPollHint.count()));
        delay = std::chrono::milliseconds(qint64(std::ceil(seconds * 1000.0)));
    } else {
        // Polls 0, 1 and 2 give 2, 4 and 8 s; from poll 3 on, 16 s is cut to 8. Limiting the
        // exponent keeps the shift valid however long the polling lasts.
        delay = std::min<microseconds>(
            std::chrono::seconds(2) * (qint64(1) << std::min(polls, 3)), std::chrono::seconds(8));
    }
    // The server's retry-after can only lengthen the pause, and the cap on hints does not apply to
    // it.
    if (serverRetryAfter && *serverRetryAfter > delay)
        delay = *serverRetryAfter;
    return delay;
}

} // namespace

QCoro::Task<UploadAcknowledgement> sendChunkWithRetry(std::optional<async::CancelToken> cancel, qint64 chunkIndex,
    std::function<QCoro::Task<UploadAcknowledgement>()> send, QString uploadId)
{
    // Sums the pauses alone, not the time spent sending; `inlineRetryDelay` gets it to judge
    // whether another pause still fits.
    microseconds waited { 0 };
    for (int attempt = 1;; ++attempt) {
        // Declared outside the try because C++ forbids co_await in a catch handler: the handler
        // only picks the pause, and the waiting happens after it.
        microseconds pause { 0 };
        try {
            QCoro::Task<UploadAcknowledgement> sending = send();
            co_return co_await std::move(sending);
        } catch (const std::exception &error) {
            const http::RequestFailure *failure = uploadRequestFailureOf(error);
            if (!failure)
                throw;
            const std::optional<QString> code = serverErrorCode(*failure);
            // Tested before the cancel, so a chunk the server already holds counts as sent even
            // when the upload has just been cancelled.
            if (failure->status() == 409 && code == QStringLiteral("DUPLICATE_CHUNK"))
                co_return UploadAcknowledgement {};
            if (failure->kind() == Kind::Cancelled || isCancelled(cancel))
                throw;
            log::write(QStringLiteral("[MediaUpload] 조각 %1 전송 실패(시도 %2/3): ").arg(chunkIndex).arg(attempt)
                + failure->toString());
            // Other answers below 500 are final, 429 included, unless they carry the integrity
            // code.
            const bool mayPass = !failure->hasResponse() || failure->status() >= 500
                || code == QStringLiteral("CHUNK_INTEGRITY_ERROR");
            if (!mayPass || attempt >= 3)
                throw;
            const std::optional<microseconds> delay
                = inlineRetryDelay(attempt, std::chrono::seconds(2), *failure, waited);
            // No delay means no further try, even when fewer than three were made.
            if (!delay)
                throw;
            pause = *delay;
        }
        waited += pause;
        QCoro::Task<void> waiting = waitUnlessCancelled(pause, cancel);
        co_await std::move(waiting);
        // Without this check a cancel during the pause would still be followed by another send.
        throwIfUploadCancelled(cancel, QStringLiteral("/api/v1/upload/%1/%2").arg(uploadId).arg(chunkIndex));
    }
}

QCoro::Task<UploadOutcome> waitForUploadFinalization(std::optional<async::CancelToken> cancel,
    std::function<bool()> isCurrent, bool isRecording, std::function<QCoro::Task<UploadAttemptAnswer>()> fetchAttempt,
    qint64 sessionGeneration, QString uploadId)
{
    // Monotonic time, so setting the system clock neither shortens nor stretches the limit.
    const microseconds started = time::clock().monotonic();
    for (int polls = 0;; ++polls) {
        throwIfStopped(cancel, isCurrent);
        // Tested only between rounds: a read or pause already under way is not cut short, so the
        // wait can end somewhat after the limit.
        if (time::clock().monotonic() - started >= finalizationWaitLimit)
            throw UploadAttemptFailure(TransientDecision { QStringLiteral("서버가 업로드 완료를 확정하지 못했어요.") });

        // Fresh in each round, so an earlier retry-after or answer cannot affect a later pause.
        std::optional<UploadAttemptAnswer> answer;
        std::optional<microseconds> serverRetryAfter;
        try {
            QCoro::Task<UploadAttemptAnswer> fetching = fetchAttempt();
            answer = co_await std::move(fetching);
        } catch (const std::exception &error) {
            const http::RequestFailure *failure = uploadRequestFailureOf(error);
            if (!failure)
                throw;
            // A stop that came during the request is reported as a stop, not as the failure it may
            // have caused.
            throwIfStopped(cancel, isCurrent);
            const int status = failure->status();
            // A 404 ends the wait, while a 429, a 503 or a lost connection goes on to the pause.
            if (failure->kind() == Kind::Cancelled || (failure->hasResponse() && status < 500 && status != 429))
                throw;
            serverRetryAfter = serverRetryAfterOf(*failure);
        }

        std::optional<double> hint;
        if (answer) {
            throwIfStopped(cancel, isCurrent);
            const AttemptVerdict verdict = readAttemptVerdict(*answer);
            switch (verdict.kind) {
            case AttemptVerdictKind::committed:
            case AttemptVerdictKind::unknown:
                co_return committedResponseFromAttempt(*answer, uploadId, sessionGeneration);
            case AttemptVerdictKind::actionRequired:
            case AttemptVerdictKind::ended:
                throw UploadAttemptFailure(classifyAttemptFailure(*answer, isRecording));
            case AttemptVerdictKind::finalizing:
            case AttemptVerdictKind::resumable:
                break;
            }
            // Must come before the resumable test: only this very session may ask for its chunks
            // to be checked.
            if (verdict.activeUploadId != uploadId || verdict.sessionGeneration != sessionGeneration)
                co_return committedResponseFromAttempt(*answer, uploadId, sessionGeneration);
            // The server takes chunks of this session again: it lacks some, so polling would never end. The
            // next run reads the session status and sends what is missing.
            if (verdict.kind == AttemptVerdictKind::resumable)
                throw UploadAttemptFailure(uploadDecisions::chunks());
            hint = verdict.nextPollSeconds;
        }

        // `polls` also counts failed and hinted rounds, so the fallback steps keep growing through
        // them.
        const microseconds delay = withRetryJitter(nextPollDelay(hint, polls, serverRetryAfter));
        QCoro::Task<void> waiting = waitUnlessCancelled(delay, cancel);
        co_await std::move(waiting);
    }
}

} // namespace tavoni
