#pragma once

#include "app/navigation/root_services.h"
#include "app/startup/startup_services.h"

namespace tavoni {

/// Answers for the subsystems that are not built yet, each in the way that subsystem behaves when it has nothing
/// to do: no upload work, nothing to repair or sweep, no chat state, no notifications. Each subsystem replaces its
/// part in the composition root when it lands.
class StandInServices final : public UploadLedgerRepair,
                              public PendingUserFiles,
                              public SampleLectureInstaller,
                              public StorageSweeps,
                              public OfflineEditQueueHooks,
                              public DesktopNotificationsStartup,
                              public AudioPlayback,
                              public PlayEventFlush,
                              public LectureSync,
                              public ChatResume,
                              public UploadWorkQuery,
                              public UploadCoordinatorHooks,
                              public UploadDiagnosticRecorder
{
public:
    QCoro::Task<void> reconcileStartup() override;
    QCoro::Task<void> retryPendingUserFiles() override;
    QCoro::Task<void> ensureInstalled() override;
    QCoro::Task<void> storageSaverSweep() override;
    QCoro::Task<void> sweepOldRecordings() override;
    void setOnForeignEntriesDropped(std::function<void(int)>) override { }
    QCoro::Task<void> initialize(state::Container &container) override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> flush() override;
    QCoro::Task<void> syncLectures(std::optional<QString> userId, bool force) override;
    bool chatStateExists() const override { return false; }
    void onAppResumed() override { }
    QCoro::Task<bool> hasActiveUploadWork(QString userId) override;
    QCoro::Task<void> wake(QString userId) override;
    QCoro::Task<void> onAppForegrounded() override;
    QCoro::Task<void> record(QString eventName, QString sourceKind, QString result) override;
};

} // namespace tavoni
