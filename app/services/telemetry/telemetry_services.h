#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace tavoni {

/// Push registration, diagnostics upload and install attribution as the sign-in state uses them; the telemetry
/// install of the composition root serves them (this platform has no push or attribution client, so those two have
/// nothing to send), tests hand recording fakes.
class TelemetryServices
{
public:
    virtual ~TelemetryServices() = default;

    /// Forgets a notification navigation still waiting to be performed.
    virtual void clearPendingNavigation() = 0;
    /// Retires the device's push token on the server as the leaving session (`accessToken` as the bearer), or
    /// marks it for retirement when that fails; never fails.
    virtual QCoro::Task<void> deleteServerToken(std::optional<QString> accessToken) = 0;
    /// Registers the device's push token for the current account while it stays current; failures are logged.
    virtual QCoro::Task<void> registerToken() = 0;
    /// Stops following push token changes for the account.
    virtual void unregisterToken() = 0;
    /// Forgets the account's diagnostics upload watermarks; with none, every account's; failures are ignored.
    virtual QCoro::Task<void> clearWatermarks(std::optional<QString> accountId) = 0;
    /// Uploads the current account's pending diagnostics now, at most once every ten minutes.
    virtual QCoro::Task<void> triggerSync() = 0;
    /// A new upload diagnostic event was stored: schedules one diagnostics upload for the signed-in account unless
    /// one is pending; never fails.
    virtual void notifyNewEvent() = 0;
    /// Resets the list-parse drop counts and forgets the stored drop records.
    virtual QCoro::Task<void> clearListParseDiagnostics() = 0;
    /// Records the account install attribution may measure; never fails.
    virtual void setConsentedAccount(std::optional<QString> accountId) = 0;
    /// Counts the app's opening for the signed-in account, at most once a day and account; never fails.
    virtual void recordAppOpen() = 0;
    /// Counts a view of the lecture's notes, at most once a day per lecture and account; nothing for the sample
    /// lecture; never fails.
    virtual void recordView(QString lectureId) = 0;
    /// Counts the user's study on the lecture (a quiz answer, a chat question) for the signed-in account; never
    /// fails.
    virtual void recordStudyActivity(QString lectureId) = 0;
    /// Counts the start of a review of the lecture's wrong answers (and the study it is); nothing for the sample
    /// lecture; never fails.
    virtual void recordReview(QString lectureId) = 0;
    /// Counts a right answer that cleared the wrong-answer note of question `questionIndex` of the set
    /// `quizSessionId`; nothing for the sample lecture; never fails.
    virtual void recordRetryCorrect(QString lectureId, QString quizSessionId, qint64 questionIndex) = 0;
    /// A notification's navigation waits to be performed.
    virtual bool hasPendingNavigation() const = 0;
    /// Performs the waiting notification navigation, if any.
    virtual void consumePendingNavigation() = 0;
};

/// The run's telemetry services; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<TelemetryServices> telemetryServicesProvider;

} // namespace tavoni
