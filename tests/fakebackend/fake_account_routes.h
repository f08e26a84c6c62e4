#pragma once

#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavoni::fakebackend {

/// The backend's feature switches that the capability probe sends.
struct FeatureSwitches
{
    bool youtubeIngest = true;
    bool pdfIngest = true;
};

/// The backend's account, consent, notice, feature-switch and usage-report routes for local runs and integration
/// tests: every route wants a bearer token the fake authentication service issued (401 otherwise), and consents are
/// kept per user in memory. Thread-safe, like the backend.
class FakeAccountRoutes
{
public:
    FakeAccountRoutes(FakeBackend &backend, const FakeAuthService &auth);
    ~FakeAccountRoutes();
    FakeAccountRoutes(const FakeAccountRoutes &) = delete;
    FakeAccountRoutes &operator=(const FakeAccountRoutes &) = delete;

    /// The document types every user must accept (again) until they record a consent for each; none by default.
    void setRequiredConsents(std::vector<std::string> types);
    /// The switches the capability probe answers from now on; both on by default.
    void setFeatureSwitches(FeatureSwitches switches);
    /// Reads the switches as they stand at each call, from any thread; once this object is gone, the defaults.
    /// Routes that answer the probe in place of these hold it.
    std::function<FeatureSwitches()> featureSwitches() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::fakebackend
