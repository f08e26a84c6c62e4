#pragma once

#include "app/services/library/library_services.h"
#include "platform/state/service.h"

#include <QString>

#include <optional>

namespace tavoni {

class LectureRepository;
class UploadServices;
class UploadLedgerRepair;
class UploadCoordinatorHooks;

/// Brings the cached lectures up to date and settles the upload ledger against them. Several syncs may run at once
/// (ticker, resume, user action); the repository shares one server refresh between them.
class LectureLibrarySync final : public LectureSync
{
public:
    LectureLibrarySync(LectureRepository &lectures, UploadServices &uploads, UploadLedgerRepair &ledgerRepair,
        UploadCoordinatorHooks &coordinator);

    QCoro::Task<void> syncLectures(std::optional<QString> userId, bool force) override;

    /// True once a sync of `userId` reconciled the upload ledger in the current account generation: only then may
    /// the list show legacy pending recordings, which that reconcile may be turning into upload jobs.
    bool pendingRecordingsSettledFor(const std::optional<QString> &userId) const;

private:
    struct Settled
    {
        qint64 generation;
        QString userId;
    };

    LectureRepository &m_lectures;
    UploadServices &m_uploads;
    UploadLedgerRepair &m_ledgerRepair;
    UploadCoordinatorHooks &m_coordinator;
    std::optional<Settled> m_settled;
};

/// The run's lecture sync over the run's lecture repository and upload services.
extern const state::ServiceProvider<LectureLibrarySync> lectureLibrarySyncProvider;

} // namespace tavoni
