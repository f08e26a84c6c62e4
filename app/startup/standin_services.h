#pragma once

#include "app/navigation/root_services.h"
#include "app/providers/navigation_services.h"
#include "app/services/audio/playback_services.h"
#include "app/services/book/book_services.h"
#include "app/services/chat/chat_services.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/consent/consent_service.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/library_services.h"
#include "app/services/library/queued_edit.h"
#include "app/services/quiz/quiz_services.h"
#include "app/services/study/study_services.h"
#include "app/services/telemetry/telemetry_services.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_services.h"
#include "app/startup/startup_services.h"
#include "platform/db/change_watcher.h"

#include <QPointer>

namespace tavoni {

namespace state {
class Overrides;
}

namespace standin {
inline QCoro::Task<void> done()
{
    co_return;
}
template<class T> QCoro::Task<T> answer(T value)
{
    co_return value;
}
} // namespace standin

/// Uploads with nothing to do: nothing unsent, every quiesce stopped at once, no jobs, no recordings, no notice.
/// The account scope is a scope of its own, so a token stays current until another owner is activated.
class StandInUploadServices final : public UploadServices
{
public:
    QCoro::Task<int> countUnsentRecordings(std::optional<QString>) override { return standin::answer(0); }
    QCoro::Task<void> quiesce(std::optional<QString>) override { return standin::done(); }
    QCoro::Task<void> reconcileServerAttempts(QString) override { return standin::done(); }
    QCoro::Task<void> clearAllLocalUploadData(std::optional<QString>) override { return standin::done(); }
    QCoro::Task<void> discardByServerTaskId(QString) override { return standin::done(); }
    QCoro::Task<QList<MediaUploadJobEntity>> getVisibleForOwner(std::optional<QString>) override
    {
        return standin::answer(QList<MediaUploadJobEntity>());
    }
    QCoro::Task<bool> hasHandoffAwaitingSighting(QString) override { return standin::answer(false); }
    QCoro::Task<void> reconcileObservedServerTask(QString, QString, QString) override { return standin::done(); }
    db::ChangeWatcher &watchChanges() override { return m_jobChanges; }
    QCoro::Task<QList<PendingRecordingEntity>> getAllPendingRecordings(std::optional<QString>) override
    {
        return standin::answer(QList<PendingRecordingEntity>());
    }
    db::ChangeWatcher &watchPendingRecordingChanges() override { return m_recordingChanges; }
    QCoro::Task<void> clearShareAccountState(std::optional<SignOutSource>) override { return standin::done(); }
    UploadAccountScopeToken activateUploadScope(QString userId) override { return m_scope.activate(userId); }
    std::optional<UploadAccountScopeToken> captureUploadScope(QString ownerUserId) override
    {
        return m_scope.capture(ownerUserId);
    }
    bool isUploadScopeCurrent(const UploadAccountScopeToken &token) override { return m_scope.isCurrent(token); }
    QCoro::Task<void> clearRecentEvents() override { return standin::done(); }
    QCoro::Task<void> replayRecentEvents() override { return standin::done(); }
    QCoro::Task<void> queueFolderNotice(std::optional<QString>) override { return standin::done(); }
    QCoro::Task<void> resetFolderNotice() override { return standin::done(); }
    void cancelUpload() override { }

private:
    db::ChangeWatcher m_jobChanges;
    db::ChangeWatcher m_recordingChanges;
    UploadAccountScope m_scope;
};

/// Playback that recorded nothing, prefetches nothing and has no player state.
class StandInPlaybackServices final : public PlaybackServices
{
public:
    QCoro::Task<void> purgeLecture(QString) override { return standin::done(); }
    void startPrefetch() override { }
    void stopPrefetch() override { }
    void clearStreamRegistry() override { }
    void invalidateAudioProvider() override { }
    void invalidateVideoPlaybackProvider() override { }
    void invalidateVideoPlayStateProvider() override { }
};

/// A dashboard without search text or navigation state.
class StandInNavigationServices final : public NavigationServices
{
public:
    void clearLectureSearch() override { }
    void invalidateNavigationProvider() override { }
    void invalidateSectionJumpProvider() override { }
};

/// Notes without exports, local toggles or queued study-check writes; the gate runs each body at once. Notes may be
/// edited as the editing service would allow it, but no editor exists yet, so opening one ends at once; no export
/// sheet exists yet either, so asking for one ends at once too.
class StandInStudyServices final : public StudyServices
{
public:
    QCoro::Task<void> clearSharedFiles(std::optional<QString>) override { return standin::done(); }
    QCoro::Task<void> retryPendingSharedFiles() override { return standin::done(); }
    QCoro::Task<void> runInEditWriteGate(QString key, std::function<QCoro::Task<void>()> body) override;
    QCoro::Task<void> saveStudyCheck(QString, QList<qint64>) override { return standin::done(); }
    qint64 studyCheckToggleSequence() const override { return 0; }
    bool allowsServerSnapshot(QString, qint64, bool writeQueued, std::optional<qint64>) const override
    {
        return !writeQueued;
    }
    void installStudyCheckQueueBridge() override { }
    void uninstallStudyCheckQueueBridge() override { }
    QCoro::Task<bool> ensureNoteEditable(QPointer<QObject> context, QString lectureId) override;
    QCoro::Task<void> openNoteEditor(QPointer<QObject>, NoteEditPageArgs) override { return standin::done(); }
    QCoro::Task<void> showExportPicker(QPointer<QObject>, QString, std::optional<QRectF>) override
    {
        return standin::done();
    }
};

/// A chat without conversations.
class StandInChatServices final : public ChatServices
{
public:
    QCoro::Task<void> clearLecture(QString) override { return standin::done(); }
    void invalidateChatProvider() override { }
    QCoro::Task<bool> openConversation(QString, QString) override { return standin::answer(false); }
    void invalidateLectureChats(QString) override { }
};

/// Books with nothing cached; no PDF can be picked yet, so no book is started.
class StandInBookServices final : public BookServices
{
public:
    QCoro::Task<void> evictBook(QString) override { return standin::done(); }
    QCoro::Task<void> purge(QString) override { return standin::done(); }
    QCoro::Task<std::optional<PickedPdf>> pickPdfForImport(QObject *) override
    {
        return standin::answer(std::optional<PickedPdf>());
    }
    QCoro::Task<std::optional<BookUploadChoice>> showBookUploadSheet(
        QObject *, std::int64_t, QString, QString, int) override
    {
        return standin::answer(std::optional<BookUploadChoice>());
    }
};

/// Quizzes with no local copy: nothing to purge, no solve in flight, every server list welcome.
class StandInQuizServices final : public QuizServices
{
public:
    RefreshTicket captureAllRefresh() override { return {}; }
    QuizServerListMark markBeforeServerList() override { return {}; }
    std::function<bool()> serverListGuard(QString, QuizServerListMark) override
    {
        return [] { return true; };
    }
    QCoro::Task<QSet<QString>> lectureIdsWithWrongAnswers(QStringList) override
    {
        return standin::answer(QSet<QString>());
    }
    QCoro::Task<void> replaceWrongAnswersFromServer(
        QString, QVariantList, std::function<bool()>, QList<QueuedEdit>) override
    {
        return standin::done();
    }
    QCoro::Task<QSet<QString>> purgeLecture(QString) override { return standin::answer(QSet<QString>()); }
    QCoro::Task<void> resetSample() override { return standin::done(); }
    void invalidateQuizProvider() override { }
    void invalidateQuizAnswerUiProvider() override { }
};

/// Consent that keeps nothing on the device and never asks the server.
class StandInConsentService final : public ConsentService
{
public:
    void clearLocal() override { }
    QCoro::Task<void> syncFromServer() override { return standin::done(); }
};

/// No consent is ever held and no answer kept, so the recording screen asks every time.
class StandInAiConsentChoice final : public AiConsentChoice
{
public:
    QCoro::Task<bool> hasAiConsent() override { return standin::answer(false); }
    QCoro::Task<void> setAiConsent() override { return standin::done(); }
    QCoro::Task<void> declineAiConsent() override { return standin::done(); }
};

/// No push client, no attribution client, no diagnostics to send.
class StandInTelemetryServices final : public TelemetryServices
{
public:
    void clearPendingNavigation() override { }
    QCoro::Task<void> deleteServerToken(std::optional<QString>) override { return standin::done(); }
    QCoro::Task<void> registerToken() override { return standin::done(); }
    void unregisterToken() override { }
    QCoro::Task<void> clearWatermarks(std::optional<QString>) override { return standin::done(); }
    QCoro::Task<void> triggerSync() override { return standin::done(); }
    void notifyNewEvent() override { }
    QCoro::Task<void> clearListParseDiagnostics() override { return standin::done(); }
    void setConsentedAccount(std::optional<QString>) override { }
    void recordAppOpen() override { }
    void recordView(QString) override { }
    bool hasPendingNavigation() const override { return false; }
    void consumePendingNavigation() override { }
};

/// A library with nothing synced or queued.
class StandInLibraryServices final : public LibraryServices
{
public:
    QCoro::Task<int> reconcileForUser(QString) override { return standin::answer(0); }
    void startOfflineQueue() override { }
    void stopOfflineQueue() override { }
    QCoro::Task<void> clearQueue() override { return standin::done(); }
    QCoro::Task<void> dropForOwner(QString) override { return standin::done(); }
    qint64 clearGeneration() const override { return 0; }
    QCoro::Task<void> dropByPathPrefix(QString) override { return standin::done(); }
    QCoro::Task<void> dropForLecture(QString, QSet<QString>) override { return standin::done(); }
    QCoro::Task<void> enqueueRequest(QueuedRequest, qint64, std::optional<QString>, std::optional<QString>) override
    {
        return standin::done();
    }
    QCoro::Task<void> flushIfOnline() override { return standin::done(); }
    QCoro::Task<void> rewriteMergeKeyBase(QString, std::optional<time::Instant>) override { return standin::done(); }
    QCoro::Task<void> runIfNeeded(QString) override { return standin::done(); }
    QCoro::Task<void> clearSyncState() override { return standin::done(); }
    void resetLectureCache() override { }
    void resetFolderCache() override { }
    void invalidateFolderListProvider() override { }
    QCoro::Task<void> clearAccountFiles(
        QString, std::optional<QString>, QSet<QString>, ProtectedPathsSource, QStringList) override
    {
        return standin::done();
    }
    QCoro::Task<void> retryAccountFiles(QString, ProtectedPathsSource) override { return standin::done(); }
};

/// Answers for the subsystems that are not built yet, each in the way that subsystem behaves when it has nothing
/// to do: no upload work, nothing to repair or sweep, no chat state, no notifications. Each subsystem replaces its
/// part in the composition root when it lands.
class StandInServices final : public SampleLectureInstaller,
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
    QCoro::Task<void> ensureInstalled() override;
    QCoro::Task<void> initialize(state::Container &container) override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> flush() override;
    QCoro::Task<void> syncLectures(std::optional<QString> userId, bool force) override;
    bool chatStateExists() const override { return false; }
    void onAppResumed() override { }
    QCoro::Task<bool> hasActiveUploadWork(QString userId) override;
    QCoro::Task<void> wake(QString userId) override;
    QCoro::Task<void> onAppForegrounded() override;
    QCoro::Task<void> quiesce(std::optional<QString>) override { return standin::done(); }
    QCoro::Task<void> reconcileServerAttempts(QString) override { return standin::done(); }
    QCoro::Task<void> record(QString eventName, QString sourceKind, QString result) override;

    /// Lends every stand-in to the run's container through its service provider; they must outlive it.
    void addTo(state::Overrides &overrides);

    StandInUploadServices uploads;
    StandInPlaybackServices playback;
    StandInNavigationServices navigation;
    StandInStudyServices study;
    StandInChatServices chat;
    StandInBookServices books;
    StandInQuizServices quizzes;
    StandInConsentService consent;
    StandInAiConsentChoice aiConsent;
    StandInTelemetryServices telemetry;
    StandInLibraryServices library;
};

} // namespace tavoni
