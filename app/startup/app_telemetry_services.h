/*
 * Declares the adapter that lets callers of TelemetryServices reach four separate services and one
 * callback through a single object. The adapter holds no state of its own beyond those parts.
 */
#pragma once

#include "app/services/telemetry/telemetry_services.h"

#include <functional>

namespace tavoni {

// Forward declarations are enough here because Parts holds only references to these classes; the
// source file includes their definitions.
class AttributionService;
class DiagnosticSyncService;
class EngagementService;
class PushService;

/// The run's telemetry services: each operation goes to the service that owns it.
class AppTelemetryServices final : public TelemetryServices
{
public:
    // The four services are borrowed and must outlive the adapter, while the callback is owned by
    // it. Whatever that callback captures must stay valid as well.
    struct Parts
    {
        EngagementService &engagement;
        AttributionService &attribution;
        DiagnosticSyncService &diagnostics;
        PushService &push;
        /// Forgets the list-parse drop records and resets the drop counts of the run's lists.
        std::function<void()> clearListParseDiagnostics;
    };

    explicit AppTelemetryServices(Parts parts);

    void clearPendingNavigation() override;
    QCoro::Task<void> deleteServerToken(std::optional<QString> accessToken) override;
    QCoro::Task<void> registerToken() override;
    void unregisterToken() override;
    QCoro::Task<void> clearWatermarks(std::optional<QString> accountId) override;
    QCoro::Task<void> triggerSync() override;
    void notifyNewEvent() override;
    // Runs the callback from Parts, which must not be empty: calling an empty std::function throws
    // std::bad_function_call.
    QCoro::Task<void> clearListParseDiagnostics() override;
    void setConsentedAccount(std::optional<QString> accountId) override;
    void recordAppOpen() override;
    void recordView(QString lectureId) override;
    void recordStudyActivity(QString lectureId) override;
    void recordReview(QString lectureId) override;
    void recordRetryCorrect(QString lectureId, QString quizSessionId, qint64 questionIndex) override;
    bool hasPendingNavigation() const override;
    void consumePendingNavigation() override;

private:
    Parts m_parts;
};

} // namespace tavoni
