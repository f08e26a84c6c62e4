#pragma once

#include "app/models/lecture.h"
#include "platform/async/serial_chain.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

class InstallMeasurementLedger;

/// The app's side of install attribution. This build has no attribution client and measures no account: the entry
/// points its callers use learn, keep and send nothing, and only the tidy of a reported install source runs, one
/// step after another. UI thread only; the ledger must outlive it.
class AttributionService
{
public:
    explicit AttributionService(InstallMeasurementLedger &ledger);

    /// The signed-in account or its consent changed; queues the tidy of a reported install source.
    void setConsentedAccount(std::optional<QString> accountId);
    void onLectureList(const QList<Lecture> &lectures);
    void reportNoteView(const QString &lectureId);
    void reportStudyDay();

    /// A finished lecture of the user's own: the sample lecture never counts.
    static bool isRealCompleted(const Lecture &lecture);

    /// Completes once every step queued so far has run.
    async::Future<void> idle() const { return m_chain.idle(); }

private:
    InstallMeasurementLedger &m_ledger;
    async::SerialChain m_chain;
};

} // namespace tavoni
