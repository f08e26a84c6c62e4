/*
 * Hands both forms of the question to isBackendRefusal with status 403 and one shared code, so the
 * two overloads give the same answer.
 */
#include "app/core/ai_consent_required.h"

#include "app/core/backend_refusal.h"

namespace tavoni {

namespace {

constexpr QLatin1String aiConsentRequiredCode("AI_CONSENT_REQUIRED");

} // namespace

bool isAiConsentRequired(const std::exception &failure)
{
    return isBackendRefusal(failure, 403, aiConsentRequiredCode);
}

bool isAiConsentRequired(const std::exception_ptr &failure)
{
    return isBackendRefusal(failure, 403, aiConsentRequiredCode);
}

} // namespace tavoni
