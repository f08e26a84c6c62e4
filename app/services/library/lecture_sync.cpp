/*
 * Runs one sync of the library: the list refresh comes first, then the ledger repair, then a
 * report of each lecture's server status to the upload services, and last a wake of the
 * coordinator. The steps await one another, so the account may change between them; the generation
 * and upload scope are compared before anything is recorded in `m_settled`. That record is what
 * `pendingRecordingsSettledFor` answers from.
 */
#include "app/services/library/lecture_sync.h"

#include "app/services/library/lecture_repository.h"
#include "app/services/session/refresh_guard.h"
#include "app/services/upload/upload_services.h"
#include "platform/async/spawn.h"
#include "platform/state/ref.h"

namespace tavoni {

LectureLibrarySync::LectureLibrarySync(LectureRepository &lectures, UploadServices &uploads,
    UploadLedgerRepair &ledgerRepair, UploadCoordinatorHooks &coordinator)
    : m_lectures(lectures)
    , m_uploads(uploads)
    , m_ledgerRepair(ledgerRepair)
    , m_coordinator(coordinator)
{
}

// The record is not cleared on an account change; it stops counting because the generation no
// longer matches. Without a user the answer is false.
bool LectureLibrarySync::pendingRecordingsSettledFor(const std::optional<QString> &userId) const
{
    return m_settled && userId && m_settled->userId == *userId
        && m_settled->generation == RefreshGuard::accountGeneration();
}

QCoro::Task<void> LectureLibrarySync::syncLectures(std::optional<QString> userId, bool force)
{
    // Read before the first await, so the comparison further down covers the whole sync.
    const qint64 generation = RefreshGuard::accountGeneration();
    const QString owner = userId.value_or(QString());
    bool pendingRefresh = force;
    // An upload handoff still awaiting its sighting asks for the refresh as `force` does, but
    // leaves the cache in place.
    if (!force) {
        QCoro::Task<bool> awaiting = m_uploads.hasHandoffAwaitingSighting(owner);
        pendingRefresh = co_await std::move(awaiting);
    }
    if (force)
        m_lectures.resetCache();
    // A failed first refresh waits until the ledger is settled, so uploads are reconciled even without a list.
    // Signed out there is no list to ask for: only what is left on the device is reconciled.
    std::exception_ptr refreshFailure;
    try {
        if (!owner.isEmpty()) {
            QCoro::Task<bool> fresh = m_lectures.ensureFresh(pendingRefresh);
            co_await std::move(fresh);
        }
    } catch (...) {
        refreshFailure = std::current_exception();
    }
    const std::optional<UploadAccountScopeToken> scope = m_uploads.captureUploadScope(owner);
    QCoro::Task<void> reconcile = m_ledgerRepair.reconcileStartup(owner);
    co_await std::move(reconcile);
    // A sync that outlived an account switch must not vouch for the new account.
    if (scope && m_uploads.isUploadScopeCurrent(*scope) && !owner.isEmpty()
        && generation == RefreshGuard::accountGeneration())
        m_settled = Settled { generation, owner };
    // The settled mark above may already stand, but a failed refresh skips the status reports and
    // the coordinator's wake.
    if (refreshFailure)
        std::rethrow_exception(refreshFailure);

    for (const Lecture &card : m_lectures.readLocal()) {
        if (!card.processingAttemptId || card.processingAttemptId->isEmpty())
            continue;
        QCoro::Task<void> observed
            = m_uploads.reconcileObservedServerTask(*card.processingAttemptId, card.status, card.id);
        co_await std::move(observed);
    }
    QCoro::Task<void> attempts = m_uploads.reconcileServerAttempts(owner);
    co_await std::move(attempts);
    // Spawned, not awaited: the sync finishes without waiting for the coordinator.
    async::spawn(m_coordinator.wake(owner), QStringLiteral("[LectureSync] "));
}

const state::ServiceProvider<LectureLibrarySync> lectureLibrarySyncProvider { QStringLiteral("lectureLibrarySync"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<LectureLibrarySync>(std::make_unique<LectureLibrarySync>(
            *ref.watch(lectureRepositoryProvider), *ref.watch(uploadServicesProvider)->get(),
            *ref.watch(uploadLedgerRepairProvider)->get(), *ref.watch(uploadCoordinatorProvider)->get()));
    } };

} // namespace tavoni
