#pragma once

#include "app/core/account_boundary.h"
#include "app/services/telemetry/install_measurement_ledger.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

/// Tells the backend how a new member found the app: the answer to the acquisition survey, kept in the ledger until
/// a report of it went through for its owner, so a failed report is sent by a later one. UI thread only; the ledger
/// must outlive it.
class AcquisitionReporter
{
public:
    /// Sends the acquisition report as the account of `stamp`, refused once that account is no longer current.
    using Sender = std::function<QCoro::Task<void>(AccountStamp stamp, QString answer, int version)>;

    AcquisitionReporter(InstallMeasurementLedger &ledger, Sender send);

    /// Keeps the survey answer `owner` gave and reports it; never fails.
    QCoro::Task<void> recordSurvey(QString owner, QString answer);
    /// Reports what waits for the signed-in account. One report runs at a time; asked while one runs, it runs once
    /// more right after, so an answer saved meanwhile goes out too.
    QCoro::Task<void> flush();

private:
    QCoro::Task<void> flushOnce();

    InstallMeasurementLedger &m_ledger;
    Sender m_send;
    bool m_running = false;
    bool m_runAgain = false;
};

/// The run's reporter; the composition root installs it.
extern const state::ServiceProvider<AcquisitionReporter> acquisitionReporterProvider;

} // namespace tavoni
