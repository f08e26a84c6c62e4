/*
 * Stores survey answers in the ledger and reports them for the signed-in account. recordSurvey()
 * saves first and then calls flush(), which loops over flushOnce(), the single pass that reads the
 * ledger, sends and clears. m_running and m_runAgain are plain flags that hold across the awaits,
 * so calls have to come from one thread.
 */
#include "app/services/telemetry/acquisition_reporter.h"

#include "app/services/installed_service.h"
#include "app/services/session/refresh_guard.h"
#include "app/services/telemetry/failure_kind.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString acquisitionReporterTag = QStringLiteral("[acquisition] ");

} // namespace

AcquisitionReporter::AcquisitionReporter(InstallMeasurementLedger &ledger, Sender send)
    : m_ledger(ledger)
    , m_send(std::move(send))
{
}

QCoro::Task<void> AcquisitionReporter::recordSurvey(QString owner, QString answer)
{
    try {
        m_ledger.saveSurvey(owner, answer);
    } catch (...) {
        log::write(acquisitionReporterTag + QStringLiteral("설문 답 적기 실패(무시): ")
            + failureKind(std::current_exception()));
        co_return;
    }
    QCoro::Task<void> flushing = flush();
    co_await std::move(flushing);
}

QCoro::Task<void> AcquisitionReporter::flush()
{
    if (m_running) {
        // The running loop takes over the work and this call returns at once, so its task can
        // finish before the report is out.
        m_runAgain = true;
        co_return;
    }
    m_running = true;
    do {
        // Cleared before the pass and not after it, or a request made while the pass awaits would
        // be lost.
        m_runAgain = false;
        try {
            QCoro::Task<void> pass = flushOnce();
            co_await std::move(pass);
        } catch (...) {
            // Left set, it would turn every later flush() away.
            m_running = false;
            throw;
        }
    } while (m_runAgain);
    m_running = false;
}

QCoro::Task<void> AcquisitionReporter::flushOnce()
{
    // Taken once, so the ledger lookup, the report and the clearing all name the same account even
    // if another signs in during the send.
    const AccountStamp stamp = RefreshGuard::captureAccount();
    if (!stamp.accountId || stamp.accountId->isEmpty())
        co_return;
    const QString owner = *stamp.accountId;
    try {
        const std::optional<PendingSurvey> survey = m_ledger.pendingSurveyFor(owner);
        // No install source is ever learnt here, so a report without a survey answer would carry nothing.
        if (!survey && !m_ledger.installSourceToSend(owner))
            co_return;
        const PendingSurvey sent = survey.value_or(PendingSurvey {});
        QCoro::Task<void> sending = m_send(stamp, sent.answer, sent.version);
        co_await std::move(sending);
        // Reached only when the send did not throw, so a failed report leaves its answer in the
        // ledger.
        m_ledger.clearSurveyIf(owner, sent);
    } catch (...) {
        log::write(acquisitionReporterTag + QStringLiteral("보내기 실패 — 다음에 다시(무시): ")
            + failureKind(std::current_exception()));
    }
}

const state::ServiceProvider<AcquisitionReporter> acquisitionReporterProvider { QStringLiteral("acquisitionReporter"),
    state::Lifetime::KeepAlive, requireInstalled<AcquisitionReporter>("the acquisition reporter") };

} // namespace tavoni
