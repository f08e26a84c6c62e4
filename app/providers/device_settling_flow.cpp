#include "app/providers/device_settling_flow.h"

#include "app/core/logged_step.h"
#include "app/providers/account_boundary_flow.h"
#include "app/providers/device_wipe.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/library/library_services.h"
#include "app/services/session/device_owner.h"
#include "app/services/session/refresh_guard.h"
#include "app/services/upload/upload_services.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"

namespace tavoni {

namespace {

/// The device owner as stored: none, an account, or something that names no account.
struct StoredOwner
{
    std::optional<QString> id;
    bool unreadable = false;
};

StoredOwner storedOwner(const prefs::Preferences &preferences)
{
    const std::optional<prefs::PrefValue> stored = preferences.value(deviceOwnerKey);
    if (!stored)
        return {};
    const QString *id = std::get_if<QString>(&*stored);
    if (!id)
        return { .unreadable = true };
    return { .id = id->isEmpty() ? std::nullopt : std::optional(*id) };
}

} // namespace

DeviceSettlingFlow::DeviceSettlingFlow(prefs::Preferences &preferences, AccountBoundaryFlow &boundary, DeviceWipe &wipe,
    AccountNeighboursSource neighbours)
    : m_preferences(preferences)
    , m_boundary(boundary)
    , m_wipe(wipe)
    , m_neighbours(std::move(neighbours))
{
}

QCoro::Task<DeviceSettlement> DeviceSettlingFlow::settleForAccount(std::optional<QString> userId)
{
    const AccountNeighbours n = m_neighbours();
    try {
        QCoro::Task<void> retried = n.pendingFiles->retryPendingUserFiles();
        co_await std::move(retried);
    } catch (...) {
        log::write(QStringLiteral("[auth] 보류 파일 정리 실패(파일 목록 유지): ") + currentFailureText());
    }
    if (userId) {
        try {
            QCoro::Task<int> reconciled = n.library->reconcileForUser(*userId);
            co_await std::move(reconciled);
        } catch (...) {
            log::write(QStringLiteral("[auth] 대기열 주인 가리기 실패(후속 서비스에서 다시): ") + currentFailureText());
        }
    }
    if (!userId)
        co_return DeviceSettlement { .drained = false, .recordsClean = true, .switched = false };

    QCoro::Task<SwitchCheck> checking = wipeIfAccountSwitched(*userId);
    const SwitchCheck check = co_await std::move(checking);
    if (check.refused)
        co_return DeviceSettlement { .drained = false, .recordsClean = false, .switched = check.switched };
    QCoro::Task<Drain> draining = drainPendingWipe(*userId, !check.ownerKeptUnlisted);
    const Drain drain = co_await std::move(draining);

    const bool recordsClean = drain.ran ? drain.recordsCleared : check.recordsCleared;
    if (recordsClean && RefreshGuard::currentAccountId() == userId) {
        try {
            n.uploads->activateUploadScope(*userId);
        } catch (...) {
            log::write(QStringLiteral("[auth] 업로드 범위 켜기 실패(무시): ") + currentFailureText());
        }
    }
    co_return DeviceSettlement { .drained = drain.ran, .recordsClean = recordsClean, .switched = check.switched };
}

QCoro::Task<DeviceSettlingFlow::SwitchCheck> DeviceSettlingFlow::wipeIfAccountSwitched(QString userId)
{
    const StoredOwner owner = storedOwner(m_preferences);
    if (owner.unreadable) {
        // Whose records the device holds is unknown: letting the account in could show it another's.
        log::write(QStringLiteral("[auth] 직전 계정 ID를 읽지 못함 — 진입을 막는다"));
        co_return SwitchCheck { .recordsCleared = false, .refused = true };
    }
    if (!owner.id) {
        if (!writeOwner(userId)) {
            // Without a recorded owner, the next account would find this one's data and take it for its own.
            log::write(QStringLiteral("[auth] 첫 기기 주인 기록 실패 — 진입을 막는다"));
            co_return SwitchCheck { .recordsCleared = false, .refused = true };
        }
        co_return SwitchCheck {};
    }
    if (*owner.id == userId)
        co_return SwitchCheck {};

    // Shared files waiting to be imported stay: the device's user did not ask to end anything.
    const async::Future<bool> stopped = m_boundary.begin(QStringLiteral("account.switch"), *owner.id, std::nullopt);
    QCoro::Task<WipeResult> wiping = m_wipe.wipeLeaving(*owner.id, stopped);
    const WipeResult wiped = co_await std::move(wiping);

    bool remainderListed = wiped.complete;
    if (!remainderListed) {
        try {
            remainderListed = m_wipe.pendingAccounts().contains(*owner.id);
        } catch (...) {
            remainderListed = false;
        }
    }
    // What stayed of the previous owner is listed and is finished by a later wipe of that account alone, so the
    // entering account can own the device now; otherwise the previous owner stays, and the next entry decides again.
    if (wiped.recordsCleared && remainderListed && !writeOwner(userId))
        log::write(QStringLiteral("[auth] 계정 전환 기준점 갱신 실패(다음 로그인에서 다시 판정): the preference "
                                  "store refused the write"));
    co_return SwitchCheck {
        .recordsCleared = wiped.recordsCleared, .switched = true, .ownerKeptUnlisted = !remainderListed
    };
}

QCoro::Task<DeviceSettlingFlow::Drain> DeviceSettlingFlow::drainPendingWipe(QString userId, bool mayMoveOwner)
{
    QCoro::Task<WipeResult> wiping = m_wipe.wipePending(userId);
    const WipeResult wiped = co_await std::move(wiping);
    // An incomplete pending wipe keeps its accounts listed; the device records are clean all the same. An owner the
    // switch had to keep is named nowhere else, so taking its place would leave its jobs and files on the device.
    if (mayMoveOwner && wiped.ran && wiped.recordsCleared && storedOwner(m_preferences).id != userId
        && !writeOwner(userId))
        log::write(QStringLiteral("[auth] 재정리 뒤 기준점 갱신 실패: the preference store refused the write"));
    co_return Drain { .ran = wiped.ran, .recordsCleared = wiped.recordsCleared };
}

bool DeviceSettlingFlow::writeOwner(const QString &userId)
{
    return m_preferences.setString(deviceOwnerKey, userId);
}

} // namespace tavoni
