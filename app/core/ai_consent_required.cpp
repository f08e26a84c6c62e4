#include "app/core/ai_consent_required.h"

#include "platform/http/request_failure.h"

#include <QVariantMap>

namespace tavoni {

bool isAiConsentRequired(const std::exception &failure)
{
    const auto *request = dynamic_cast<const http::RequestFailure *>(&failure);
    if (!request || !request->hasResponse() || request->status() != 403)
        return false;
    const QVariant body = request->body();
    if (body.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariant error = body.toMap().value(QStringLiteral("error"));
    return error.typeId() == QMetaType::QString && error.toString() == QLatin1String("AI_CONSENT_REQUIRED");
}

bool isAiConsentRequired(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return isAiConsentRequired(e);
    } catch (...) {
        return false;
    }
}

} // namespace tavoni
