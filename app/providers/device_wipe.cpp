#include "app/providers/device_wipe.h"

#include "app/core/logged_step.h"
#include "app/data/local_data_wipe_service.h"
#include "app/providers/consent_gate.h"
#include "app/providers/upload_quiesce_chain.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/library/library_services.h"
#include "app/services/session/device_owner.h"
#include "app/services/study/study_services.h"
#include "app/services/telemetry/telemetry_services.h"
#include "app/services/upload/upload_services.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"

#include <QSet>

#include <stdexcept>

namespace tavoni {

namespace {

} // namespace

struct DeviceWipe::Run
{
    AccountNeighbours n;
    bool complete = true;
    bool recordsCleared = true;
    /// Accounts one of whose own steps failed.
    QSet<QString> unfinished;
    bool deviceStepFailed = false;

    /// Waits for `step`; a failure is logged under `label` and makes the wipe incomplete.
    QCoro::Task<bool> step(QString label, std::function<QCoro::Task<void>()> step)
    {
        QCoro::Task<bool> running = loggedStep(
            QStringLiteral("[auth] 기기 자료 정리 — ") + label + QStringLiteral(" 실패(재정리 표시 유지): "),
            std::move(step));
        const bool done = co_await std::move(running);
        complete = complete && done;
        co_return done;
    }
};

DeviceWipe::DeviceWipe(prefs::Preferences &preferences, UploadQuiesceChain &quiesces, LocalDataWipeService &localData,
    AccountNeighboursSource neighbours)
    : m_preferences(preferences)
    , m_quiesces(quiesces)
    , m_localData(localData)
    , m_neighbours(std::move(neighbours))
{
}

QStringList DeviceWipe::pendingAccounts() const
{
    const std::optional<prefs::PrefValue> stored = m_preferences.value(pendingWipeKey);
    if (!stored)
        return {};
    if (const auto *accounts = std::get_if<QStringList>(&*stored))
        return *accounts;
    if (const auto *marked = std::get_if<bool>(&*stored)) {
        // An earlier version marked an unfinished wipe without naming the account; the owner stays the account
        // that left until its wipe completes, so the owner is the one to finish.
        const std::optional<QString> owner = readDeviceOwnerId(m_preferences);
        return *marked && owner ? QStringList { *owner } : QStringList {};
    }
    throw std::runtime_error("the unfinished wipes are not a list of accounts");
}

QCoro::Task<WipeResult> DeviceWipe::wipeLeaving(
    QString leavingUserId, std::optional<async::Future<bool>> uploadsStopped)
{
    try {
        listAccount(leavingUserId);
    } catch (...) {
        // The wipe still runs: leaving the data behind is worse than a wipe nobody finishes after a crash.
        log::write(QStringLiteral("[auth] 재정리 표시 기록 실패(정리는 계속): ") + currentFailureText());
    }
    Run run { .n = m_neighbours() };
    run.n.study->uninstallStudyCheckQueueBridge();
    const async::Future<bool> stopped
        = uploadsStopped ? *uploadsStopped : m_quiesces.quiesce(*run.n.uploads, leavingUserId);
    QCoro::Task<void> uploads = wipeUploads(run, leavingUserId, stopped);
    co_await std::move(uploads);
    QCoro::Task<void> records = wipeDeviceRecords(run, { leavingUserId }, true);
    co_await std::move(records);

    try {
        QCoro::Task<void> files = run.n.audioStorage->clearUserData(leavingUserId, { sampleLectureName });
        co_await std::move(files);
    } catch (...) {
        log::write(QStringLiteral("[auth] 로컬 오디오·결과 파일 정리 실패: ") + currentFailureText());
    }
    try {
        // Only the leaving account's: the queue is shared by every account of the device, and an account that
        // enters while an older one's wipe is still pending may already have queued edits of its own.
        QCoro::Task<void> queue = run.n.library->dropForOwner(leavingUserId);
        co_await std::move(queue);
    } catch (...) {
        log::write(QStringLiteral("[auth] 미전송 편집 큐 정리 실패: ") + currentFailureText());
    }

    if (run.complete)
        unlistAccounts({ leavingUserId });
    co_return WipeResult { .complete = run.complete, .ran = true, .recordsCleared = run.recordsCleared };
}

QCoro::Task<WipeResult> DeviceWipe::wipePending(std::optional<QString> enteringUserId)
{
    QStringList accounts;
    try {
        accounts = pendingAccounts();
    } catch (...) {
        log::write(QStringLiteral("[auth] 재정리 표시 조회 실패: ") + currentFailureText());
    }
    if (enteringUserId && accounts.contains(*enteringUserId)) {
        // Spared even when the list cannot be written: it is left out of this run either way.
        accounts.removeAll(*enteringUserId);
        unlistAccounts({ *enteringUserId });
    }
    if (accounts.isEmpty())
        co_return WipeResult { .complete = true, .ran = false, .recordsCleared = true };

    Run run { .n = m_neighbours() };
    run.n.study->uninstallStudyCheckQueueBridge();
    for (const QString &account : accounts) {
        const async::Future<bool> stopped = m_quiesces.quiesce(*run.n.uploads, account);
        QCoro::Task<void> uploads = wipeUploads(run, account, stopped);
        co_await std::move(uploads);
    }
    // Records, notices and the sync state belong to the device owner; they are a departed account's only while the
    // owner itself is listed.
    const std::optional<QString> owner = readDeviceOwnerId(m_preferences);
    const bool deviceWide = owner && accounts.contains(*owner);
    QCoro::Task<void> records = wipeDeviceRecords(run, accounts, deviceWide);
    co_await std::move(records);

    QStringList finished;
    for (const QString &account : accounts) {
        if (!run.unfinished.contains(account) && !(deviceWide && account == *owner && run.deviceStepFailed))
            finished.append(account);
    }
    unlistAccounts(finished);
    co_return WipeResult { .complete = run.complete, .ran = true, .recordsCleared = run.recordsCleared };
}

QCoro::Task<void> DeviceWipe::wipeUploads(Run &run, QString account, async::Future<bool> stopped)
{
    const bool uploadsStopped = co_await stopped;
    if (!uploadsStopped) {
        log::write(
            QStringLiteral("[auth] 업로드가 멈췄다고 확인하지 못해 업로드 자료를 지우지 않는다(재정리 표시 유지)"));
        run.complete = false;
        run.unfinished.insert(account);
        co_return;
    }
    UploadServices *uploads = run.n.uploads;
    QCoro::Task<bool> clear = run.step(QStringLiteral("업로드 장부·원본"), [uploads, account]() -> QCoro::Task<void> {
        uploads->cancelUpload();
        QCoro::Task<void> removed = uploads->clearAllLocalUploadData(account);
        co_await std::move(removed);
    });
    const bool cleared = co_await std::move(clear);
    if (!cleared)
        run.unfinished.insert(account);
}

QCoro::Task<void> DeviceWipe::wipeDeviceRecords(Run &run, QStringList watermarkAccounts, bool deviceWide)
{
    const AccountNeighbours n = run.n;
    bool ok = true;
    if (deviceWide) {
        QCoro::Task<bool> notice
            = run.step(QStringLiteral("업로드 안내"), [n] { return n.uploads->resetFolderNotice(); });
        ok &= co_await std::move(notice);
        QCoro::Task<bool> events
            = run.step(QStringLiteral("업로드 진단"), [n] { return n.uploads->clearRecentEvents(); });
        ok &= co_await std::move(events);
        QCoro::Task<bool> parses
            = run.step(QStringLiteral("목록 파싱 진단"), [n] { return n.telemetry->clearListParseDiagnostics(); });
        ok &= co_await std::move(parses);
    }
    for (const QString &account : watermarkAccounts) {
        QCoro::Task<bool> watermarks
            = run.step(QStringLiteral("진단 워터마크"), [n, account] { return n.telemetry->clearWatermarks(account); });
        const bool watermarksCleared = co_await std::move(watermarks);
        if (!watermarksCleared)
            run.unfinished.insert(account);
    }
    if (!deviceWide)
        co_return;
    prefs::Preferences *preferences = &m_preferences;
    QCoro::Task<bool> sync = run.step(QStringLiteral("동기화 상태·동의 표시"), [n, preferences]() -> QCoro::Task<void> {
        QCoro::Task<void> cleared = n.library->clearSyncState();
        co_await std::move(cleared);
        if (!preferences->remove(consentResolvedKey))
            throw std::runtime_error("the consent mark could not be removed");
    });
    ok &= co_await std::move(sync);
    run.recordsCleared = true;
    LocalDataWipeService *localData = &m_localData;
    QCoro::Task<bool> records
        = run.step(QStringLiteral("기기 DB"), [localData] { return localData->clearUserCollections(); });
    run.recordsCleared = co_await std::move(records);
    if (!ok || !run.recordsCleared)
        run.deviceStepFailed = true;
}

void DeviceWipe::listAccount(const QString &account)
{
    QStringList accounts;
    try {
        accounts = pendingAccounts();
    } catch (...) {
        // What cannot be read names no account any more; the list starts over with this one.
    }
    if (accounts.contains(account))
        return;
    accounts.append(account);
    if (!m_preferences.setStringList(pendingWipeKey, accounts))
        throw std::runtime_error("the preference store refused the write");
}

void DeviceWipe::unlistAccounts(const QStringList &accounts)
{
    if (accounts.isEmpty())
        return;
    try {
        QStringList remaining = pendingAccounts();
        for (const QString &account : accounts)
            remaining.removeAll(account);
        const bool written = remaining.isEmpty() ? m_preferences.remove(pendingWipeKey)
                                                 : m_preferences.setStringList(pendingWipeKey, remaining);
        if (!written)
            throw std::runtime_error("the preference store refused the write");
    } catch (...) {
        // The accounts stay listed, so the next entry wipes them again.
        log::write(QStringLiteral("[auth] 재정리 표시 지우기 실패: ") + currentFailureText());
    }
}

} // namespace tavoni
