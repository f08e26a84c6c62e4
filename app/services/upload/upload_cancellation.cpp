#include "app/services/upload/upload_cancellation.h"

namespace tavoni {

http::RequestFailure cancelledUploadRequest(const QString &reason, const QString &path)
{
    http::RequestFailure failure(http::RequestFailure::Kind::Cancelled, reason);
    failure.setRequest(QByteArray(), path);
    return failure;
}

} // namespace tavoni
