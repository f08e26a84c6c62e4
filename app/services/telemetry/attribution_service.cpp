/*
 * Queues the ledger's tidy step on a serial chain and tells real finished lectures from the
 * sample. setConsentedAccount() is the one reporting entry point that does work, and it ignores
 * which account it is given; the lecture list, note view and study day calls have empty bodies.
 */
#include "app/services/telemetry/attribution_service.h"

#include "app/models/sample_lecture_id.h"
#include "app/services/telemetry/failure_kind.h"
#include "app/services/telemetry/install_measurement_ledger.h"
#include "platform/log/log.h"

namespace tavoni {

AttributionService::AttributionService(InstallMeasurementLedger &ledger)
    : m_ledger(ledger)
{
}

void AttributionService::setConsentedAccount(std::optional<QString>)
{
    const QString step = QStringLiteral("tidyInstallSource");
    // The step holds the ledger pointer and its own name by value, since it may run after this
    // call has returned.
    m_chain.enqueue(
        [ledger = &m_ledger, step]() -> QCoro::Task<void> {
            // A failing step is told and the chain goes on: attribution never holds up the sign-in.
            try {
                ledger->tidyInstallSource();
            } catch (...) {
                log::write(QStringLiteral("[attribution] ") + step + QStringLiteral(" 실패(무시): ")
                    + failureKind(std::current_exception()));
            }
            co_return;
        },
        QStringLiteral("[attribution] "));
}

void AttributionService::onLectureList(const QList<Lecture> &) { }

void AttributionService::reportNoteView(const QString &) { }

void AttributionService::reportStudyDay() { }

bool AttributionService::isRealCompleted(const Lecture &lecture)
{
    // The status has to match exactly, case included: a sample lecture that is "completed" gives
    // false, and so does a real one marked "Completed".
    return !isSampleLectureId(lecture.id) && lecture.status == QLatin1String("completed");
}

} // namespace tavoni
