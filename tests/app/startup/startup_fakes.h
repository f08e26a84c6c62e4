/*
 * Replaces the services and screens of the start-up with fakes that write their calls into a list,
 * so a test can check what ran and in which order. A step is written down before it fails or
 * finishes, so a failing one is in the journal too. Failures are chosen by the exact text a step
 * records. The screens get their list by reference: hand them the services' `calls` and both share
 * one sequence.
 */
#pragma once

#include "app/startup/app_startup.h"

#include <QSet>
#include <QStringList>

#include <stdexcept>

namespace tavoni::test {

/// Every service the start-up and its lifecycle observer call, writing each call into one journal. A step named
/// in `failing` throws, from inside its task like a real service.
class RecordingServices final : public UploadLedgerRepair,
                                public PendingUserFiles,
                                public SampleLectureInstaller,
                                public StorageSweeps,
                                public SignInStartup,
                                public OfflineEditQueueHooks,
                                public DesktopNotificationsStartup,
                                public AudioPlayback,
                                public PlayEventFlush,
                                public LectureSync,
                                public ChatResume
{
public:
    QStringList calls;
    QSet<QString> failing;
    bool chatExists = false;
    // Kept so that a test can report dropped entries itself. It is empty until the start-up has
    // set the hook, and calling an empty `std::function` throws.
    std::function<void(int)> dropHook;

    QCoro::Task<void> reconcileStartup() override { return step(QStringLiteral("reconcileStartup")); }
    QCoro::Task<void> reconcileStartup(QString owner) override
    {
        // The owner is part of the recorded name: `u1` gives `reconcileStartup(u1)`. Putting plain
        // `reconcileStartup` in `failing` therefore breaks only the overload without an owner.
        return step(QStringLiteral("reconcileStartup(") + owner + QLatin1Char(')'));
    }
    QCoro::Task<void> retryPendingUserFiles() override { return step(QStringLiteral("retryPendingUserFiles")); }
    QCoro::Task<void> ensureInstalled() override { return step(QStringLiteral("ensureInstalled")); }
    bool installed() const override { return true; }
    QCoro::Task<void> storageSaverSweep() override { return step(QStringLiteral("storageSaverSweep")); }
    QCoro::Task<void> sweepOldRecordings() override { return step(QStringLiteral("sweepOldRecordings")); }
    QCoro::Task<void> initializeClient() override { return step(QStringLiteral("initializeClient")); }
    void startLinkListener() override { syncStep(QStringLiteral("startLinkListener")); }
    void setOnForeignEntriesDropped(std::function<void(int)> hook) override
    {
        // Recorded directly and not through a step, so `failing` has no effect on it.
        calls << QStringLiteral("setOnForeignEntriesDropped");
        dropHook = std::move(hook);
    }
    QCoro::Task<void> initialize(state::Container &) override { return step(QStringLiteral("notifications")); }
    QCoro::Task<void> pause() override { return step(QStringLiteral("audioPause")); }
    QCoro::Task<void> flush() override { return step(QStringLiteral("playEventFlush")); }
    QCoro::Task<void> syncLectures(std::optional<QString> userId, bool force) override
    {
        // User `u1` with force gives `syncLectures(u1,force)`; no user and no force gives
        // `syncLectures(none,)`, with the comma kept. Both values go into one `arg` call, so a
        // `%2` inside a user id is not replaced.
        return step(QStringLiteral("syncLectures(%1,%2)")
                        .arg(userId.value_or(QStringLiteral("none")), force ? QStringLiteral("force") : QString()));
    }
    bool chatStateExists() const override { return chatExists; }
    void onAppResumed() override { syncStep(QStringLiteral("chatResumed")); }

    // For methods that return no task: the exception goes straight to the caller, at the call
    // itself.
    void syncStep(const QString &name)
    {
        calls << name;
        if (failing.contains(name))
            throw std::runtime_error(name.toStdString() + " failed");
    }

private:
    // The `co_return` makes this a coroutine, so a throw is stored in the task and comes out where
    // the task is awaited. The name is still recorded at the call, because a QCoro task starts
    // running at once.
    QCoro::Task<void> step(QString name)
    {
        calls << name;
        if (failing.contains(name))
            throw std::runtime_error(name.toStdString() + " failed");
        co_return;
    }
};

/// The screens the start-up ends on, recording which one it chose and whether the observer was there by then.
class RecordingScreens final : public StartupScreens
{
public:
    explicit RecordingScreens(QStringList &calls)
        : m_calls(calls)
    {
    }

    // Must be set before `showRoot` is called, as an empty function would throw there.
    std::function<bool()> observerRegistered;

    void showBootFailure() override { m_calls << QStringLiteral("showBootFailure"); }
    void showRoot(state::Container &) override
    {
        // Asked at the moment the root is shown. A root shown too early gets another text, so a
        // test that looks for exactly `showRoot` fails.
        m_calls << (observerRegistered() ? QStringLiteral("showRoot") : QStringLiteral("showRoot before observer"));
    }

private:
    QStringList &m_calls;
};

} // namespace tavoni::test
