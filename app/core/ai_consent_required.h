#pragma once

#include <exception>

namespace tavoni {

/// True exactly for the backend's refusal for want of AI-processing consent: an HTTP request failure with a
/// response of status 403 whose body is an object with "error" = "AI_CONSENT_REQUIRED". Callers then send the
/// user to the consent screen instead of showing an error.
bool isAiConsentRequired(const std::exception_ptr &failure);
bool isAiConsentRequired(const std::exception &failure);

} // namespace tavoni
