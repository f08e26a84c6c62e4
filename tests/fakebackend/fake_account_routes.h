#pragma once

#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavoni::fakebackend {

/// The backend's feature switches that the capability probe sends.
struct FeatureSwitches
{
    bool youtubeIngest = true;
    bool pdfIngest = true;
};

/// A notice as the backend keeps it.
struct FakeNotice
{
    long long id = 0;
    std::string title;
    std::string body;
};

/// A consent as the backend keeps it.
struct FakeConsentRecord
{
    std::string type;
    std::string version;
    /// When the consent was withdrawn; none while it holds.
    std::optional<std::string> revokedAt;
};

/// One "seen" marker as an account recorded it: the marker and the JSON body it was sent with.
struct FakeSeenMarker
{
    std::string marker;
    std::string body;
};

/// The backend's account, consent, notice, seen-marker, feature-switch, usage-report, engagement, diagnostics and
/// acquisition routes for local runs and integration tests: every route wants a bearer token the fake authentication
/// service issued (401 otherwise); consents, notices and seen markers are kept per user in memory, and what was
/// reported is read from the backend's request log. Thread-safe, like the backend.
class FakeAccountRoutes
{
public:
    FakeAccountRoutes(FakeBackend &backend, const FakeAuthService &auth);
    ~FakeAccountRoutes();
    FakeAccountRoutes(const FakeAccountRoutes &) = delete;
    FakeAccountRoutes &operator=(const FakeAccountRoutes &) = delete;

    /// The document types every user must accept (again) until they record a consent for each; none by default.
    void setRequiredConsents(std::vector<std::string> types);
    /// Adds a notice `user` has not seen; the list answers them in the order added.
    void addNotice(const std::string &user, FakeNotice notice);
    /// Marks the notice seen as another device of `user` would.
    void markNoticeSeen(const std::string &user, long long id);
    /// The ids of the notices `user` has marked seen, in the order marked.
    std::vector<long long> seenNotices(const std::string &user) const;
    /// Records `marker` for `user` as another device would, with an empty body.
    void markSeen(const std::string &user, const std::string &marker);
    /// The markers `user` has recorded, in the order they came, each with its body.
    std::vector<FakeSeenMarker> seenMarkers(const std::string &user) const;
    /// The switches the capability probe answers from now on; both on by default.
    void setFeatureSwitches(FeatureSwitches switches);
    /// Reads the switches as they stand at each call, from any thread; once this object is gone, the defaults.
    /// Routes that answer the probe in place of these hold it.
    std::function<FeatureSwitches()> featureSwitches() const;

    /// The grace period a deletion request answers from now on (30 by default); none leaves "grace_period_days" out
    /// of the answer.
    void setDeletionGraceDays(std::optional<int> days);
    /// Schedules the deletion of `user`'s account for `at` (ISO 8601), as a request from another device would.
    void scheduleDeletion(const std::string &user, const std::string &at);
    /// When `user`'s account is to be deleted; none while no deletion is scheduled.
    std::optional<std::string> deletionScheduledFor(const std::string &user) const;
    /// Puts a consent on record for `user`, as an earlier device would have.
    void addConsentRecord(const std::string &user, FakeConsentRecord record);
    /// The consents on record for `user`, in the order recorded.
    std::vector<FakeConsentRecord> consentRecords(const std::string &user) const;
    /// Whether `user` confirmed the age in the last consent post that answered it; none before any did.
    std::optional<bool> ageConfirmed(const std::string &user) const;
    /// The last acquisition survey answer `user` reported; none before any.
    std::optional<std::string> surveyAnswer(const std::string &user) const;
    /// While set, a consent post answers 410 "ACCOUNT_GONE", as for an account deleted meanwhile.
    void setAccountGone(bool gone);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavoni::fakebackend
