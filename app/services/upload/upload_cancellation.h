#pragma once

#include "platform/async/cancel_token.h"
#include "platform/http/request_failure.h"

#include <QString>

#include <optional>

namespace tavoni {

/// Why the upload engine stops a transfer, as the cancel token and the cancelled failure carry it (the text is
/// kept in diagnostics, so it is the same sentence wherever the engine stops).
namespace UploadCancelReason {
inline const QString user = QStringLiteral("사용자 취소");
inline const QString accountSwitch = QStringLiteral("계정 전환");
inline const QString accountEnded = QStringLiteral("계정 종료");
inline const QString sessionOfOtherAccount = QStringLiteral("계정이 바뀌어 업로드 세션 무효");
inline const QString staleRun = QStringLiteral("이미 무효화된 업로드 실행");
inline const QString previousAccountStopped = QStringLiteral("계정이 바뀌어 이전 업로드를 중단했습니다.");
} // namespace UploadCancelReason

/// The path an engine step stopped outside any request is filed under.
inline const QString uploadCancelPath = QStringLiteral("/api/v1/upload");

/// The path of the processing attempts, under which a stop while reading one is filed.
inline const QString uploadAttemptsPath = QStringLiteral("/api/v1/upload/attempts");

/// Whether the transfer's cancel token, when it has one, was cancelled.
inline bool isCancelled(const std::optional<async::CancelToken> &cancel)
{
    return cancel && cancel->isCancelled();
}

/// The failure with which the engine stops a transfer between requests: a cancelled request carrying `reason` and
/// the path of the step, so that it is told apart from every real failure and changes no job.
http::RequestFailure cancelledUploadRequest(const QString &reason, const QString &path = uploadCancelPath);

/// Why `cancel` was cancelled: the reason its canceller gave (a sign-out, an account change, a stale run), and the
/// user's own cancel when it gave none.
QString uploadCancelReasonOf(const async::CancelToken &cancel);

/// Stops the transfer with `cancelledUploadRequest`, filed under the token's reason, when `cancel` was cancelled.
void throwIfUploadCancelled(const std::optional<async::CancelToken> &cancel, const QString &path = uploadCancelPath);

} // namespace tavoni
