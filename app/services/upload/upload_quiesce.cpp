/*
 * Runs the stop as a fan-out and a join. quiesce picks the owners and calls quiesceOwner for each,
 * which marks the owner as pending, collects the futures that must end and launches prove. prove
 * waits for the recording stop and the collected work side by side, hands back the leases and
 * settles the future quiesce is waiting on. The scope's generation, taken when prove is launched,
 * is compared again after the waits, so a change of account in between fails the proof. Pending
 * owners and their waits outlast a failure.
 */
#include "app/services/upload/upload_quiesce.h"

#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_transitions.h"
#include "app/services/upload/upload_account_scope.h"
#include "platform/async/delay.h"
#include "platform/async/spawn.h"

#include <algorithm>

namespace tavoni {

namespace {

// Ends when `work` ended, whatever its outcome; fails only when it outlasts the limit.
QCoro::Task<void> endedWithin(async::Future<void> work)
{
    QCoro::Task<void> ending = async::withTimeout(
        async::toFuture(async::finished(work)), std::chrono::duration_cast<async::Micros>(UploadQuiesce::awaitLimit));
    co_await std::move(ending);
}

// Any other text, an empty one included, counts as still recording and makes stopRecordingForOwner
// fail, so the leases stay.
bool hasEndedForGood(const QString &state)
{
    return state == u"completed" || state == u"recovered" || state == u"failed";
}

} // namespace

UploadQuiesce::UploadQuiesce(UploadAccountScope &scope, MediaUploadJobTransitions &transitions,
    NativeRecordingService &recorder, AudioAssetStore &assets, StopOwner stopOwner)
    : m_scope(scope)
    , m_transitions(transitions)
    , m_recorder(recorder)
    , m_assets(assets)
    , m_stopOwner(std::move(stopOwner))
{
}

QCoro::Task<void> UploadQuiesce::quiesce(std::optional<QString> ownerUserId)
{
    std::vector<QString> owners;
    if (ownerUserId) {
        owners.push_back(*ownerUserId);
    } else {
        // A copy, because quiesceOwner and prove change m_pendingOwners while the stops run. With
        // A and B pending and B active, A and B are stopped; with C active, A, B and C.
        owners = m_pendingOwners;
        if (const std::optional<UploadAccountScopeToken> active = m_scope.captureActive();
            active && std::find(owners.begin(), owners.end(), active->ownerUserId) == owners.end())
            owners.push_back(active->ownerUserId);
    }
    std::vector<async::Future<void>> stops;
    for (const QString &owner : owners)
        stops.push_back(quiesceOwner(owner));
    // Each stop is awaited even after one has failed; the caller gets the first failure in owner
    // order, and later ones are dropped.
    std::exception_ptr firstFailure;
    for (const async::Future<void> &stop : stops) {
        QCoro::Task<void> ending = async::finished(stop);
        co_await std::move(ending);
        if (stop.hasFailed() && !firstFailure)
            firstFailure = stop.exception();
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

async::Future<void> UploadQuiesce::quiesceOwner(const QString &ownerUserId)
{
    const std::optional<UploadAccountScopeToken> stopped = m_scope.beginQuiesce(ownerUserId);
    // Registered before m_stopOwner runs, so the owner is pending even if that call throws.
    if (std::find(m_pendingOwners.begin(), m_pendingOwners.end(), ownerUserId) == m_pendingOwners.end())
        m_pendingOwners.push_back(ownerUserId);
    std::vector<async::Future<void>> &waits = m_waits[ownerUserId];
    // Without a token the owner's work is not cancelled again, but waits left by an earlier failed
    // stop are still checked.
    if (stopped) {
        const std::vector<async::Future<void>> running = m_stopOwner(ownerUserId);
        waits.insert(waits.end(), running.begin(), running.end());
    }
    if (const auto inFlight = m_inFlight.find(ownerUserId); inFlight != m_inFlight.end())
        return inFlight->second;
    async::Promise<void> done;
    // Entered before prove is called: a QCoro task starts running at the call, and one that
    // finished at once would otherwise leave its entry behind for good.
    m_inFlight.emplace(ownerUserId, done.future());
    async::spawn(prove(ownerUserId, m_scope.generation(), done), QStringLiteral("upload stop"));
    return done.future();
}

QCoro::Task<void> UploadQuiesce::prove(QString ownerUserId, qint64 generation, async::Promise<void> done)
{
    std::vector<async::Future<void>> steps;
    steps.push_back(async::toFuture(stopRecordingForOwner(ownerUserId, generation)));
    // The limits run in parallel, so three stuck passes cost about 15 seconds, not 45.
    for (const async::Future<void> &wait : m_waits[ownerUserId])
        steps.push_back(async::toFuture(endedWithin(wait)));

    std::exception_ptr firstFailure;
    for (const async::Future<void> &step : steps) {
        QCoro::Task<void> ending = async::finished(step);
        co_await std::move(ending);
        if (step.hasFailed() && !firstFailure)
            firstFailure = step.exception();
    }
    const auto sameGeneration = [this, generation] { return m_scope.generation() == generation; };
    if (sameGeneration() && !firstFailure) {
        try {
            m_transitions.releaseLeasesForOwner(ownerUserId, sameGeneration);
        } catch (...) {
            firstFailure = std::current_exception();
        }
    }
    // Covers a generation that moved during the waits or the release; an earlier failure is kept,
    // as it tells more.
    if (!sameGeneration() && !firstFailure)
        firstFailure = std::make_exception_ptr(
            UploadStopError(QStringLiteral("계정 세대가 바뀌어 종료 확인을 다시 해야 합니다.")));

    // Removed before the promise is settled, so a caller resumed by the result can start a fresh
    // stop instead of getting this finished one.
    m_inFlight.erase(ownerUserId);
    if (firstFailure) {
        done.setException(firstFailure);
        co_return;
    }
    m_pendingOwners.erase(
        std::remove(m_pendingOwners.begin(), m_pendingOwners.end(), ownerUserId), m_pendingOwners.end());
    m_waits.erase(ownerUserId);
    done.setValue();
}

QCoro::Task<void> UploadQuiesce::stopRecordingForOwner(QString ownerUserId, qint64 generation)
{
    NativeRecordingSnapshotQuery query;
    query.ownerUserId = ownerUserId;
    QCoro::Task<std::optional<NativeRecordingSnapshot>> asking = m_recorder.getSnapshot(query);
    const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(asking);
    // No recording, or one of another owner, leaves nothing to stop and counts as success.
    if (!snapshot || snapshot->ownerUserId != ownerUserId)
        co_return;
    if (snapshot->sessionId.isEmpty())
        throw UploadStopError(QStringLiteral("녹음 세션을 확인하지 못해 원본을 보존합니다."));
    // The account may have changed while the snapshot was fetched; checking here keeps a stale
    // stop from reaching the recorder.
    if (generation != m_scope.generation())
        throw UploadStopError(QStringLiteral("계정이 바뀌어 이전 녹음의 종료를 다시 확인해야 합니다."));
    // A recording that has already ended skips the stop but still has its capture finished below.
    if (snapshot->phase() != RecordingPhase::ended) {
        QCoro::Task<NativeRecordingStopResult> stopping = m_recorder.stop(snapshot->sessionId);
        const NativeRecordingStopResult stopped = co_await std::move(stopping);
        if (!hasEndedForGood(stopped.state))
            throw UploadStopError(QStringLiteral("녹음이 아직 종료되지 않아 원본을 보존합니다."));
    }
    // The capture's file belongs to the asset once the recorder let go of it; only then may the leases go.
    if (!snapshot->assetId.isEmpty())
        m_assets.finishCapture(snapshot->assetId, ownerUserId);
}

} // namespace tavoni
