/*
 * Turns a cancelled token into a thrown request failure, so a stop between requests leaves a step
 * the same way a failed request does.
 */
#include "app/services/upload/upload_cancellation.h"

namespace tavoni {

http::RequestFailure cancelledUploadRequest(const QString &reason, const QString &path)
{
    http::RequestFailure failure(http::RequestFailure::Kind::Cancelled, reason);
    failure.setRequest(QByteArray(), path);
    return failure;
}

QString uploadCancelReasonOf(const async::CancelToken &cancel)
{
    const QString reason = cancel.reason();
    return reason.isEmpty() ? UploadCancelReason::user : reason;
}

void throwIfUploadCancelled(const std::optional<async::CancelToken> &cancel, const QString &path)
{
    // An absent token counts as not cancelled, so `*cancel` is read only when there is one.
    if (isCancelled(cancel))
        throw cancelledUploadRequest(uploadCancelReasonOf(*cancel), path);
}

} // namespace tavoni
