/*
 * Stands in for the upload and sample lecture services in tests that need them present but idle.
 * Asynchronous methods ignore their arguments and return a task that is already complete, built by
 * the two small coroutines in idle. The exceptions with real behaviour are the change watchers,
 * which are actual objects a caller can subscribe to, and the upload scope methods, which share
 * one account scope.
 */
#pragma once

#include "app/services/library/sample_lecture_service.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_services.h"
#include "platform/db/change_watcher.h"

#include <qcoro/qcorotask.h>

namespace tavoni::test {

namespace idle {
// The co_return makes this a coroutine; the overrides are plain functions that pass its finished
// task on.
inline QCoro::Task<void> done()
{
    co_return;
}
// Takes the value by value, so the coroutine owns it and a temporary argument is fine.
template<class T> QCoro::Task<T> answer(T value)
{
    co_return value;
}
} // namespace idle

/// Uploads with nothing to do: nothing unsent, every quiesce stopped at once, no jobs, no recordings, no notice.
/// The account scope is a scope of its own, so a token stays current until another owner is activated.
class IdleUploadServices final : public UploadServices
{
public:
    QCoro::Task<int> countUnsentRecordings(std::optional<QString>) override { return idle::answer(0); }
    QCoro::Task<int> countRecordingsAwaitingUser(std::optional<QString>) override { return idle::answer(0); }
    QCoro::Task<void> quiesce(std::optional<QString>) override { return idle::done(); }
    QCoro::Task<void> reconcileServerAttempts(QString) override { return idle::done(); }
    QCoro::Task<void> clearAllLocalUploadData(std::optional<QString>) override { return idle::done(); }
    QCoro::Task<void> discardByServerTaskId(QString) override { return idle::done(); }
    QCoro::Task<QList<MediaUploadJobEntity>> getVisibleForOwner(std::optional<QString>) override
    {
        return idle::answer(QList<MediaUploadJobEntity>());
    }
    QCoro::Task<bool> hasHandoffAwaitingSighting(QString) override { return idle::answer(false); }
    QCoro::Task<void> reconcileObservedServerTask(QString, QString, QString) override { return idle::done(); }
    // Hands out a reference to a member, so a subscriber must not outlive this object. Jobs and
    // recordings have separate watchers, and no method here signals either.
    db::ChangeWatcher &watchChanges() override { return m_jobChanges; }
    QCoro::Task<QList<PendingRecordingEntity>> getAllPendingRecordings(std::optional<QString>) override
    {
        return idle::answer(QList<PendingRecordingEntity>());
    }
    db::ChangeWatcher &watchPendingRecordingChanges() override { return m_recordingChanges; }
    QCoro::Task<void> clearShareAccountState(std::optional<SignOutSource>) override { return idle::done(); }
    // Activating, capturing and checking all go to the same m_scope, so a token from one call is
    // judged against the owner set by another.
    UploadAccountScopeToken activateUploadScope(QString userId) override { return m_scope.activate(userId); }
    std::optional<UploadAccountScopeToken> captureUploadScope(QString ownerUserId) override
    {
        return m_scope.capture(ownerUserId);
    }
    bool isUploadScopeCurrent(const UploadAccountScopeToken &token) override { return m_scope.isCurrent(token); }
    QCoro::Task<void> clearRecentEvents() override { return idle::done(); }
    QCoro::Task<void> replayRecentEvents() override { return idle::done(); }
    QCoro::Task<void> queueFolderNotice(std::optional<QString>) override { return idle::done(); }
    QCoro::Task<void> resetFolderNotice() override { return idle::done(); }
    void cancelUpload() override { }

private:
    db::ChangeWatcher m_jobChanges;
    db::ChangeWatcher m_recordingChanges;
    UploadAccountScope m_scope;
};

/// The neighbours of a screen or flow whose test has no use for them: no upload work to wake or record, no sample
/// to install.
class IdleNeighbours final : public SampleLectureInstaller,
                             public UploadWorkQuery,
                             public UploadCoordinatorHooks,
                             public UploadDiagnosticRecorder
{
public:
    QCoro::Task<void> ensureInstalled() override { return idle::done(); }
    // Agrees with ensureInstalled, which finishes at once: callers see the sample as already there
    // and have nothing to wait for.
    bool installed() const override { return true; }
    QCoro::Task<bool> hasActiveUploadWork(QString) override { return idle::answer(false); }
    QCoro::Task<void> wake(QString) override { return idle::done(); }
    QCoro::Task<void> onAppForegrounded() override { return idle::done(); }
    QCoro::Task<void> quiesce(std::optional<QString>) override { return idle::done(); }
    QCoro::Task<void> reconcileServerAttempts(QString) override { return idle::done(); }
    QCoro::Task<void> record(QString, QString, QString) override { return idle::done(); }

    // Public so that a test can pass it wherever UploadServices is wanted, since this class does
    // not implement that interface itself. It lives exactly as long as the neighbours object.
    IdleUploadServices uploads;
};

} // namespace tavoni::test
