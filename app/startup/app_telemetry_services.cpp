/*
 * Routes telemetry calls to the push, diagnostic, attribution and engagement services. Calls whose
 * interface returns a task either hand back the service's own task or do their work at once and
 * return a finished one. Engagement records return nothing to the caller, so the asynchronous ones
 * are handed to async::spawn under one shared tag.
 */
#include "app/startup/app_telemetry_services.h"

#include "app/services/telemetry/attribution_service.h"
#include "app/services/telemetry/diagnostic_sync_service.h"
#include "app/services/telemetry/engagement_service.h"
#include "app/services/telemetry/push_service.h"
#include "platform/async/spawn.h"

namespace tavoni {

namespace {

// Shared by the four spawned engagement records, so they all report under the same prefix.
const QString engagementReportTag = QStringLiteral("[engagement] ");

// Gives an already finished task to methods whose work is synchronous; a QCoro task starts running
// when called, and this one ends at once.
QCoro::Task<void> nothingToDo()
{
    co_return;
}

} // namespace

// Moved rather than copied because Parts carries a std::function; its reference members still name
// the same services afterwards.
AppTelemetryServices::AppTelemetryServices(Parts parts)
    : m_parts(std::move(parts))
{
}

void AppTelemetryServices::clearPendingNavigation()
{
    m_parts.push.clearPendingNavigation();
}

QCoro::Task<void> AppTelemetryServices::deleteServerToken(std::optional<QString> accessToken)
{
    return m_parts.push.deleteServerToken(std::move(accessToken));
}

QCoro::Task<void> AppTelemetryServices::registerToken()
{
    return m_parts.push.registerToken();
}

void AppTelemetryServices::unregisterToken()
{
    m_parts.push.unregisterToken();
}

// The watermarks are cleared before the task is returned, so the effect does not depend on
// awaiting it. This is not a coroutine: an exception would leave the call itself, not the task.
QCoro::Task<void> AppTelemetryServices::clearWatermarks(std::optional<QString> accountId)
{
    m_parts.diagnostics.clearWatermarks(accountId);
    return nothingToDo();
}

QCoro::Task<void> AppTelemetryServices::triggerSync()
{
    return m_parts.diagnostics.triggerSync();
}

void AppTelemetryServices::notifyNewEvent()
{
    m_parts.diagnostics.notifyNewEvent();
}

QCoro::Task<void> AppTelemetryServices::clearListParseDiagnostics()
{
    m_parts.clearListParseDiagnostics();
    return nothingToDo();
}

void AppTelemetryServices::setConsentedAccount(std::optional<QString> accountId)
{
    m_parts.attribution.setConsentedAccount(std::move(accountId));
}

void AppTelemetryServices::recordAppOpen()
{
    async::spawn(m_parts.engagement.recordAppOpen(), engagementReportTag);
}

void AppTelemetryServices::recordView(QString lectureId)
{
    async::spawn(m_parts.engagement.recordView(std::move(lectureId)), engagementReportTag);
}

// Called directly, without async::spawn or the tag, unlike the other engagement records.
void AppTelemetryServices::recordStudyActivity(QString lectureId)
{
    m_parts.engagement.recordStudyActivity(lectureId);
}

void AppTelemetryServices::recordReview(QString lectureId)
{
    async::spawn(m_parts.engagement.recordReview(std::move(lectureId)), engagementReportTag);
}

void AppTelemetryServices::recordRetryCorrect(QString lectureId, QString quizSessionId, qint64 questionIndex)
{
    async::spawn(m_parts.engagement.recordRetryCorrect(std::move(lectureId), std::move(quizSessionId), questionIndex),
        engagementReportTag);
}

bool AppTelemetryServices::hasPendingNavigation() const
{
    return m_parts.push.hasPendingNavigation();
}

void AppTelemetryServices::consumePendingNavigation()
{
    m_parts.push.consumePendingNavigation();
}

} // namespace tavoni
