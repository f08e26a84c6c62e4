#pragma once

#include "app/services/consent/ai_consent_choice.h"
#include "app/services/consent/consent_service.h"
#include "app/startup/startup_services.h"

#include <QPointer>

namespace tavoni {

namespace state {
class Overrides;
}

namespace standin {
inline QCoro::Task<void> done()
{
    co_return;
}
template<class T> QCoro::Task<T> answer(T value)
{
    co_return value;
}
} // namespace standin

/// Consent that keeps nothing on the device and never asks the server.
class StandInConsentService final : public ConsentService
{
public:
    void clearLocal() override { }
    QCoro::Task<void> syncFromServer() override { return standin::done(); }
};

/// No consent is ever held and no answer kept, so the recording screen asks every time.
class StandInAiConsentChoice final : public AiConsentChoice
{
public:
    QCoro::Task<bool> hasAiConsent() override { return standin::answer(false); }
    QCoro::Task<void> setAiConsent() override { return standin::done(); }
    QCoro::Task<void> declineAiConsent() override { return standin::done(); }
};

/// Answers for the subsystems that are not built yet, each in the way that subsystem behaves when it has nothing
/// to do. Only what no real service provides stands in: the composition installs each provider once, so a
/// subsystem that lands takes its stand-in out of this set.
class StandInServices final
{
public:
    /// Lends every stand-in to the run's container through its service provider; they must outlive it.
    void install(state::Overrides &overrides);

    StandInConsentService consent;
    StandInAiConsentChoice aiConsent;
};

} // namespace tavoni
