/*
 * Supplies in-memory replacements for the app's services that do almost none of the real work, but
 * write calls down and answer with values a test has set. A test sets answers, failures and hangs
 * through public fields, runs the code under test and compares the journal's entries in order. The
 * recorders all refer to one journal, so calls to different subsystems form a single sequence.
 * Synchronous operations go through `note`; asynchronous ones mostly go through `step`, or through
 * `answer` when they return a value. A few queries and notices bypass the journal, so it can
 * neither show them nor make them fail or hang.
 */
#pragma once

#include "app/providers/navigation_services.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/audio/playback_services.h"
#include "app/services/chat/chat_services.h"
#include "app/services/consent/consent_service.h"
#include "app/services/library/library_services.h"
#include "app/services/library/queued_edit.h"
#include "app/services/quiz/quiz_services.h"
#include "app/services/study/study_services.h"
#include "app/services/telemetry/telemetry_services.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_services.h"
#include "platform/async/future.h"
#include "platform/db/change_watcher.h"

#include <QSet>
#include <QStringList>

namespace tavoni::state {
// A forward declaration is enough for the reference and the return type below; code that calls
// `overrides()` needs the full header.
class Overrides;
}

namespace tavoni::test {

/// The one journal the recording neighbours write into, in call order: "Subsystem.operation", followed by the
/// call's arguments in parentheses when it has any ("none" for an absent id). A call is journaled when it is made,
/// so a call started without being awaited still shows where it was started.
class NeighbourJournal
{
public:
    // Plain text, appended to by `note` and `step` and never trimmed by the journal. A comma
    // inside an argument looks the same as the one between two arguments.
    QStringList entries;
    /// Operations ("Upload.quiesce") that fail after they were journaled (and released, when they also hang).
    QSet<QString> failing;
    /// Operations that wait until `releaseHanging`.
    QSet<QString> hanging;

    /// Lets every call waiting in a hanging operation go on; later calls hang again.
    void releaseHanging();
    /// How many calls wait in hanging operations now.
    int waitingCalls() const { return m_waiting; }

    /// Journals a synchronous call; throws when the operation is failing.
    void note(const QString &operation, const QStringList &arguments = {});
    /// Journals an asynchronous call, which hangs or fails as configured.
    QCoro::Task<void> step(QString operation, QStringList arguments = {});
    // Journals through `step`, then returns `value`, which was copied at the call: changing the
    // recorder's field while the call hangs does not change this answer. `T` is deduced from the
    // value, so callers must pass exactly the type their task returns.
    template<class T> QCoro::Task<T> answer(QString operation, QStringList arguments, T value)
    {
        QCoro::Task<void> call = step(std::move(operation), std::move(arguments));
        co_await std::move(call);
        co_return value;
    }

private:
    // All hanging operations wait on this one promise, so a release frees them together; a single
    // one cannot be let go alone.
    async::Promise<void> m_release;
    // Raised just before a call starts to wait and lowered when it resumes, so a test can check
    // that the code under test has reached the hang before releasing it.
    int m_waiting = 0;
};

/// An id as the journal shows it.
QString shown(const std::optional<QString> &id);

// Serves the three upload interfaces from one object, so they share the answers, the change
// watchers and the account scope. The counts and lists are returned as set, with no filtering by
// owner; the owner only shows in the entry. Nothing is uploaded or deleted, and clearing leaves
// the answers as they were, so a test that expects fewer recordings afterwards has to change the
// fields itself.
class RecordingUploads final : public UploadServices, public UploadLedgerRepair, public UploadCoordinatorHooks
{
public:
    explicit RecordingUploads(NeighbourJournal &journal)
        : j(journal)
    {
    }

    // Independent of `pendingRecordings`: filling that list does not raise this count, so a test
    // that needs both to agree sets both.
    int unsentRecordings = 0;
    /// Of the unsent recordings, those only the user can send on.
    int recordingsAwaitingUser = 0;
    // Answered for any owner, and not reset by `reconcileServerAttempts` or
    // `reconcileObservedServerTask`.
    bool handoffAwaitingSighting = false;
    /// What the ledger and the recordings folder answer, whatever the owner asked for.
    QList<MediaUploadJobEntity> visibleJobs;
    QList<PendingRecordingEntity> pendingRecordings;

    QCoro::Task<int> countUnsentRecordings(std::optional<QString> owner) override
    {
        return j.answer(QStringLiteral("Upload.countUnsentRecordings"), { shown(owner) }, unsentRecordings);
    }
    QCoro::Task<int> countRecordingsAwaitingUser(std::optional<QString> owner) override
    {
        return j.answer(QStringLiteral("Upload.countRecordingsAwaitingUser"), { shown(owner) }, recordingsAwaitingUser);
    }
    QCoro::Task<void> quiesce(std::optional<QString> owner) override
    {
        return j.step(QStringLiteral("Upload.quiesce"), { shown(owner) });
    }
    QCoro::Task<void> reconcileServerAttempts(QString owner) override
    {
        return j.step(QStringLiteral("Upload.reconcileServerAttempts"), { owner });
    }
    QCoro::Task<void> clearAllLocalUploadData(std::optional<QString> leaving) override
    {
        return j.step(QStringLiteral("Upload.clearAllLocalUploadData"), { shown(leaving) });
    }
    QCoro::Task<void> discardByServerTaskId(QString taskId) override
    {
        return j.step(QStringLiteral("Upload.discardByServerTaskId"), { taskId });
    }
    QCoro::Task<QList<MediaUploadJobEntity>> getVisibleForOwner(std::optional<QString> owner) override
    {
        return j.answer(QStringLiteral("Upload.getVisibleForOwner"), { shown(owner) }, visibleJobs);
    }
    QCoro::Task<bool> hasHandoffAwaitingSighting(QString owner) override
    {
        return j.answer(QStringLiteral("Upload.hasHandoffAwaitingSighting"), { owner }, handoffAwaitingSighting);
    }
    QCoro::Task<void> reconcileObservedServerTask(QString attemptId, QString status, QString taskId) override
    {
        return j.step(QStringLiteral("Upload.reconcileObservedServerTask"), { attemptId, status, taskId });
    }
    // Hands out this recorder's own public watcher without a journal entry, so a test can reach
    // the very object the code under test watches. The recorder must outlive whatever keeps the
    // reference.
    db::ChangeWatcher &watchChanges() override { return jobChanges; }
    QCoro::Task<QList<PendingRecordingEntity>> getAllPendingRecordings(std::optional<QString> owner) override
    {
        return j.answer(QStringLiteral("Upload.getAllPendingRecordings"), { shown(owner) }, pendingRecordings);
    }
    // A separate watcher from `jobChanges`, so a change of the recordings can be told apart from a
    // change of the jobs.
    db::ChangeWatcher &watchPendingRecordingChanges() override { return recordingChanges; }
    QCoro::Task<void> clearShareAccountState(std::optional<SignOutSource> source) override;
    UploadAccountScopeToken activateUploadScope(QString userId) override;
    // Capturing and checking go to the real scope object and are not journaled. Tokens therefore
    // become current or stale by the scope's own rules, following the activations made through
    // `activateUploadScope`.
    std::optional<UploadAccountScopeToken> captureUploadScope(QString owner) override { return scope.capture(owner); }
    bool isUploadScopeCurrent(const UploadAccountScopeToken &token) override { return scope.isCurrent(token); }
    QCoro::Task<void> clearRecentEvents() override { return j.step(QStringLiteral("Upload.clearRecentEvents")); }
    QCoro::Task<void> replayRecentEvents() override { return j.step(QStringLiteral("Upload.replayRecentEvents")); }
    QCoro::Task<void> queueFolderNotice(std::optional<QString> owner) override
    {
        return j.step(QStringLiteral("Upload.queueFolderNotice"), { shown(owner) });
    }
    QCoro::Task<void> resetFolderNotice() override { return j.step(QStringLiteral("Upload.resetFolderNotice")); }
    // Goes through `note`, so a failure set for it is thrown directly at the caller and not at an
    // await.
    void cancelUpload() override { j.note(QStringLiteral("Upload.cancelUpload")); }

    QCoro::Task<void> reconcileStartup() override { return j.step(QStringLiteral("Upload.reconcileStartup")); }
    // Shares its operation name with the overload without an owner: one key in `failing` or
    // `hanging` acts on both. Only the entries differ, "Upload.reconcileStartup" against
    // "Upload.reconcileStartup(u1)".
    QCoro::Task<void> reconcileStartup(QString owner) override
    {
        return j.step(QStringLiteral("Upload.reconcileStartup"), { owner });
    }
    QCoro::Task<void> wake(QString userId) override { return j.step(QStringLiteral("Upload.wake"), { userId }); }
    QCoro::Task<void> onAppForegrounded() override { return j.step(QStringLiteral("Upload.onAppForegrounded")); }

    db::ChangeWatcher jobChanges;
    db::ChangeWatcher recordingChanges;
    /// The run's upload account scope, moved by the activations.
    UploadAccountScope scope;

private:
    NeighbourJournal &j;
};

// Answers as a storage that holds no audio: nothing is saved, found or deleted on disk. Only the
// protected paths can be set by a test; the other answers are fixed in the methods.
class RecordingAudioStorage final : public AudioStorage, public PendingUserFiles, public StorageSweeps
{
public:
    explicit RecordingAudioStorage(NeighbourJournal &journal)
        : j(journal)
    {
    }

    // Returned by `protectedPaths` as it is at the call; the purges and sweeps here do not consult
    // it.
    QSet<QString> protectedPathSet;

    QCoro::Task<void> clearUserData(std::optional<QString> leaving, QSet<QString> kept) override;
    // Playback and quizzes have a purge of the same name, but the "AudioStorage." prefix makes it
    // a key of its own, so a test can fail one clean-up step and check that the others still run.
    QCoro::Task<void> purgeLecture(QString lectureId) override
    {
        return j.step(QStringLiteral("AudioStorage.purgeLecture"), { lectureId });
    }
    QCoro::Task<QSet<QString>> protectedPaths() override
    {
        return j.answer(QStringLiteral("AudioStorage.protectedPaths"), {}, protectedPathSet);
    }
    // Reports false even when the step succeeds, so callers take their path for audio that was not
    // saved.
    QCoro::Task<bool> save(QString sourcePath, QString serverTaskId) override
    {
        return j.answer(QStringLiteral("AudioStorage.save"), { sourcePath, serverTaskId }, false);
    }
    QCoro::Task<QString> fileForSave(QString serverTaskId, QString extension) override
    {
        return j.answer(QStringLiteral("AudioStorage.fileForSave"), { serverTaskId, extension }, QString());
    }
    // Finds no file for any id. The optional is spelled out with its type so that `answer` deduces
    // a task of the declared kind.
    QCoro::Task<std::optional<QString>> resolve(QString serverTaskId) override
    {
        return j.answer(QStringLiteral("AudioStorage.resolve"), { serverTaskId }, std::optional<QString>());
    }
    // The cast matters: a bare 0 would make `answer` return a task of int, which is not the
    // declared return type.
    QCoro::Task<std::int64_t> deleteAudio(QString serverTaskId) override
    {
        return j.answer(QStringLiteral("AudioStorage.deleteAudio"), { serverTaskId }, std::int64_t(0));
    }
    QCoro::Task<void> retryPendingUserFiles() override
    {
        return j.step(QStringLiteral("AudioStorage.retryPendingUserFiles"));
    }
    QCoro::Task<void> storageSaverSweep() override { return j.step(QStringLiteral("AudioStorage.storageSaverSweep")); }
    QCoro::Task<void> sweepOldRecordings() override
    {
        return j.step(QStringLiteral("AudioStorage.sweepOldRecordings"));
    }

private:
    NeighbourJournal &j;
};

// Records playback clean-up and the flush of play events. Only `purgeLecture` and `flush` can
// hang; the rest are synchronous and can at most fail.
class RecordingPlayback final : public PlaybackServices, public PlayEventFlush
{
public:
    explicit RecordingPlayback(NeighbourJournal &journal)
        : j(journal)
    {
    }

    QCoro::Task<void> purgeLecture(QString lectureId) override
    {
        return j.step(QStringLiteral("Playback.purgeLecture"), { lectureId });
    }
    void startPrefetch() override { j.note(QStringLiteral("Playback.startPrefetch")); }
    void stopPrefetch() override { j.note(QStringLiteral("Playback.stopPrefetch")); }
    void clearStreamRegistry() override { j.note(QStringLiteral("Playback.clearStreamRegistry")); }
    void invalidateAudioProvider() override { j.note(QStringLiteral("Playback.invalidateAudioProvider")); }
    void invalidateVideoPlaybackProvider() override
    {
        j.note(QStringLiteral("Playback.invalidateVideoPlaybackProvider"));
    }
    void invalidateVideoPlayStateProvider() override
    {
        j.note(QStringLiteral("Playback.invalidateVideoPlayStateProvider"));
    }
    QCoro::Task<void> flush() override { return j.step(QStringLiteral("Playback.flush")); }

private:
    NeighbourJournal &j;
};

// Every operation here is synchronous, so a name put into `hanging` has no effect on this
// recorder, while one in `failing` throws at the caller.
class RecordingNavigation final : public NavigationServices
{
public:
    explicit RecordingNavigation(NeighbourJournal &journal)
        : j(journal)
    {
    }

    void clearLectureSearch() override { j.note(QStringLiteral("Navigation.clearLectureSearch")); }
    void invalidateNavigationProvider() override { j.note(QStringLiteral("Navigation.invalidateNavigationProvider")); }
    void invalidateSectionJumpProvider() override
    {
        j.note(QStringLiteral("Navigation.invalidateSectionJumpProvider"));
    }

private:
    NeighbourJournal &j;
};

// Records study checks, shared files and note editing, without keeping any check state. It does
// run the body handed to `runInEditWriteGate`, so calls made from inside that body are journaled
// after the gate's own entry.
class RecordingStudy final : public StudyServices
{
public:
    explicit RecordingStudy(NeighbourJournal &journal)
        : j(journal)
    {
    }

    // Answered by `studyCheckToggleSequence`. Saving a study check does not advance it, so a test
    // that plays an edit during a refresh moves it by hand.
    qint64 toggleSequence = 0;
    // Necessary but not sufficient: with true here, `allowsServerSnapshot` still answers false for
    // a queued write.
    bool snapshotAllowed = true;
    bool saveAnswer = true;

    QCoro::Task<void> clearSharedFiles(std::optional<QString> owner) override
    {
        return j.step(QStringLiteral("Study.clearSharedFiles"), { shown(owner) });
    }
    QCoro::Task<void> retryPendingSharedFiles() override
    {
        return j.step(QStringLiteral("Study.retryPendingSharedFiles"));
    }
    QCoro::Task<void> runInEditWriteGate(QString key, std::function<QCoro::Task<void>()> body) override;
    /// Journals the toggles as "index=0|1" in index order and the user; answers `saveAnswer`.
    QCoro::Task<bool> saveStudyCheck(
        QString lectureId, QMap<qint64, bool> toggles, std::optional<QString> userId) override;
    QCoro::Task<void> refreshStudyCheckFromServer(QString lectureId, bool overwrite, bool wakeQueue) override;
    QCoro::Task<void> restoreStudyCheckFromQueue(QString lectureId) override
    {
        return j.step(QStringLiteral("Study.restoreStudyCheckFromQueue"), { lectureId });
    }
    qint64 studyCheckToggleSequence() const override { return toggleSequence; }
    /// Journals the arguments; a queued write of the lecture always refuses, as the local edits would.
    bool allowsServerSnapshot(
        QString lectureId, qint64 sequence, bool writeQueued, std::optional<qint64>) const override;
    void installStudyCheckQueueBridge() override { j.note(QStringLiteral("Study.installStudyCheckQueueBridge")); }
    void uninstallStudyCheckQueueBridge() override { j.note(QStringLiteral("Study.uninstallStudyCheckQueueBridge")); }
    // Says yes for every lecture. To see a caller's other path a test can only make the operation
    // fail, which throws instead of answering false.
    QCoro::Task<bool> ensureNoteEditable(QPointer<QObject>, QString lectureId) override
    {
        return j.answer(QStringLiteral("Study.ensureNoteEditable"), { lectureId }, true);
    }
    // Of the page's arguments only the lecture id reaches the entry, and no page is opened.
    QCoro::Task<void> openNoteEditor(QPointer<QObject>, NoteEditPageArgs args) override
    {
        return j.step(QStringLiteral("Study.openNoteEditor"), { args.lectureId });
    }
    /// Journals the lecture and the origin as "wxh+x+y" (or "none").
    QCoro::Task<void> showExportPicker(QPointer<QObject>, Lecture lecture, std::optional<QRectF> origin) override;

private:
    NeighbourJournal &j;
};

// Records chat clean-up and reloads, and reports every conversation as opened.
class RecordingChat final : public ChatServices
{
public:
    explicit RecordingChat(NeighbourJournal &journal)
        : j(journal)
    {
    }

    QCoro::Task<void> clearLecture(QString lectureId) override
    {
        return j.step(QStringLiteral("Chat.clearLecture"), { lectureId });
    }
    void invalidateChatProvider() override { j.note(QStringLiteral("Chat.invalidateChatProvider")); }
    // A coroutine that uses `note` and not `step`: the entry is written at the call and a failure
    // surfaces at the await, but a name in `hanging` does not hold it up.
    QCoro::Task<bool> openConversation(QString lectureId, QString conversationId) override
    {
        j.note(QStringLiteral("Chat.openConversation"), { lectureId, conversationId });
        co_return true;
    }
    void invalidateLectureChats(QString lectureId) override
    {
        j.note(QStringLiteral("Chat.invalidateLectureChats"), { lectureId });
    }

private:
    NeighbourJournal &j;
};

// Records quiz refreshes and purges and stores no wrong answers. The refresh ticket and the list
// mark it hands out are default values; `serverListGuard` ignores the mark, so only
// `serverListWelcome` decides whether a server list may be applied.
class RecordingQuizzes final : public QuizServices
{
public:
    explicit RecordingQuizzes(NeighbourJournal &journal)
        : j(journal)
    {
    }

    // What `purgeLecture` answers for whichever lecture is purged. A test sets it to follow the
    // ids onwards, for instance into the sorted session list that `dropForLecture` journals.
    QSet<QString> purgedSessionIds;
    // Matched against the ids asked for; an id that is only in this set is not reported.
    // `replaceWrongAnswersFromServer` does not change it.
    QSet<QString> lecturesWithWrongAnswers;
    // Copied into a guard when the guard is made, so set it before the code under test asks for
    // one.
    bool serverListWelcome = true;

    RefreshTicket captureAllRefresh() override;
    QuizServerListMark markBeforeServerList() override;
    std::function<bool()> serverListGuard(QString lectureId, QuizServerListMark mark) override;
    QCoro::Task<QSet<QString>> lectureIdsWithWrongAnswers(QStringList lectureIds) override;
    /// Journals the lecture, how many server notes came, whether the guard passes and how many edits were queued.
    QCoro::Task<void> replaceWrongAnswersFromServer(
        QString lectureId, QJsonArray wrongNotes, std::function<bool()> guard, QList<QueuedEdit> queued) override;
    QCoro::Task<QSet<QString>> purgeLecture(QString lectureId) override
    {
        return j.answer(QStringLiteral("Quiz.purgeLecture"), { lectureId }, purgedSessionIds);
    }
    QCoro::Task<void> resetSample() override { return j.step(QStringLiteral("Quiz.resetSample")); }
    void invalidateQuizProvider() override { j.note(QStringLiteral("Quiz.invalidateQuizProvider")); }
    void invalidateQuizAnswerUiProvider() override { j.note(QStringLiteral("Quiz.invalidateQuizAnswerUiProvider")); }

private:
    NeighbourJournal &j;
};

// Records consent calls and keeps no consent state, so `clearLocal` does not change what
// `confirmAiConsent` answers.
class RecordingConsent final : public ConsentService
{
public:
    explicit RecordingConsent(NeighbourJournal &journal)
        : j(journal)
    {
    }

    void clearLocal() override { j.note(QStringLiteral("Consent.clearLocal")); }
    QCoro::Task<void> syncFromServer() override { return j.step(QStringLiteral("Consent.syncFromServer")); }
    // Confirms for any account, and the stamp is not journaled. It can be held up or made to fail
    // like other steps, which lets a test change the account while the question is open.
    QCoro::Task<bool> confirmAiConsent(AccountStamp) override
    {
        QCoro::Task<void> step = j.step(QStringLiteral("Consent.confirmAiConsent"));
        co_await std::move(step);
        co_return true;
    }

private:
    NeighbourJournal &j;
};

// Records sign-in and usage reports without sending anything. Apart from the counted event notices
// and the pending navigation query, its operations are journaled.
class RecordingTelemetry final : public TelemetryServices
{
public:
    explicit RecordingTelemetry(NeighbourJournal &journal)
        : j(journal)
    {
    }

    /// How often `notifyNewEvent` was told; counted rather than journaled, since every stored upload event tells it.
    int newEventNotices = 0;

    void clearPendingNavigation() override { j.note(QStringLiteral("Telemetry.clearPendingNavigation")); }
    QCoro::Task<void> deleteServerToken(std::optional<QString> accessToken) override
    {
        // The token is a secret: the journal only tells whether one was handed over.
        return j.step(QStringLiteral("Telemetry.deleteServerToken"),
            { accessToken ? QStringLiteral("token") : QStringLiteral("none") });
    }
    QCoro::Task<void> registerToken() override { return j.step(QStringLiteral("Telemetry.registerToken")); }
    void unregisterToken() override { j.note(QStringLiteral("Telemetry.unregisterToken")); }
    QCoro::Task<void> clearWatermarks(std::optional<QString> account) override
    {
        return j.step(QStringLiteral("Telemetry.clearWatermarks"), { shown(account) });
    }
    QCoro::Task<void> triggerSync() override { return j.step(QStringLiteral("Telemetry.triggerSync")); }
    // Bypasses the journal, so it cannot be made to fail; a test compares the count before and
    // after.
    void notifyNewEvent() override { ++newEventNotices; }
    QCoro::Task<void> clearListParseDiagnostics() override
    {
        return j.step(QStringLiteral("Telemetry.clearListParseDiagnostics"));
    }
    void setConsentedAccount(std::optional<QString> account) override
    {
        j.note(QStringLiteral("Telemetry.setConsentedAccount"), { shown(account) });
    }
    void recordAppOpen() override { j.note(QStringLiteral("Telemetry.recordAppOpen"), {}); }
    void recordView(QString lectureId) override { j.note(QStringLiteral("Telemetry.recordView"), { lectureId }); }
    void recordStudyActivity(QString lectureId) override
    {
        j.note(QStringLiteral("Telemetry.recordStudyActivity"), { lectureId });
    }
    void recordReview(QString lectureId) override { j.note(QStringLiteral("Telemetry.recordReview"), { lectureId }); }
    // Arguments are journaled in the order lecture, session, question index, as in
    // "Telemetry.recordRetryCorrect(L1,s1,3)".
    void recordRetryCorrect(QString lectureId, QString quizSessionId, qint64 questionIndex) override
    {
        j.note(QStringLiteral("Telemetry.recordRetryCorrect"),
            { lectureId, quizSessionId, QString::number(questionIndex) });
    }
    // No navigation is ever pending here, whatever was cleared or consumed before.
    bool hasPendingNavigation() const override { return false; }
    void consumePendingNavigation() override { j.note(QStringLiteral("Telemetry.consumePendingNavigation"), {}); }

private:
    NeighbourJournal &j;
};

// Plays both the library and the sample lecture's installer. Without a `queue`, the offline queue
// operations are only journaled; with one, they are journaled first and then carried out there, so
// an operation that hangs or fails holds back the queue's work as well. The cache, sync and
// account file operations stay journal entries in either case.
class RecordingLibrary final : public LibraryServices, public SampleLectureInstaller
{
public:
    explicit RecordingLibrary(NeighbourJournal &journal)
        : j(journal)
    {
    }

    /// What `reconcileForUser` reports as dropped while no `queue` is set.
    int foreignEntries = 0;
    /// Whether the sample lecture's row is there, as `installed` answers.
    std::function<bool()> sampleInstalled = [] { return true; };
    // The clear generation while no `queue` is set. `clearQueue` and `dropForOwner` raise it even
    // when they then fail, so from 0 one of each gives 2.
    qint64 generation = 0;
    /// When set, the offline edit queue's operations are also carried out by this queue once journaled (unless they
    /// fail), and it answers them: for the tests that follow queued edits across a run's accounts.
    OfflineEditQueueServices *queue = nullptr;

    QCoro::Task<int> reconcileForUser(QString userId) override;
    void startOfflineQueue() override;
    void stopOfflineQueue() override;
    QCoro::Task<void> clearQueue() override;
    QCoro::Task<void> dropForOwner(QString ownerUserId) override;
    // Follows the queue as soon as one is set. The recorder's own count goes on rising but is no
    // longer seen, so setting a queue halfway through a test may make the number jump.
    qint64 clearGeneration() const override { return queue ? queue->clearGeneration() : generation; }
    QCoro::Task<void> dropForLecture(QString lectureId, QSet<QString> quizSessionIds) override;
    QCoro::Task<void> dropByPathPrefix(QString prefix) override;
    QCoro::Task<void> enqueueRequest(QueuedRequest request, qint64 clearGeneration, std::optional<QString> owner,
        std::optional<QString> mergeKey) override;
    QCoro::Task<void> flushIfOnline() override;
    QCoro::Task<void> rewriteMergeKeyBase(QString mergeKey, std::optional<time::Instant> baseTime) override;
    QCoro::Task<void> runIfNeeded(QString userId) override
    {
        return j.step(QStringLiteral("Library.runIfNeeded"), { userId });
    }
    QCoro::Task<void> clearSyncState() override { return j.step(QStringLiteral("Library.clearSyncState")); }
    void resetLectureCache() override { j.note(QStringLiteral("Library.resetLectureCache")); }
    void resetFolderCache() override { j.note(QStringLiteral("Library.resetFolderCache")); }
    void invalidateFolderListProvider() override { j.note(QStringLiteral("Library.invalidateFolderListProvider")); }
    QCoro::Task<void> clearAccountFiles(QString folder, std::optional<QString> owner, QSet<QString> kept,
        ProtectedPathsSource protectedPaths, QStringList topFolders) override;
    QCoro::Task<void> retryAccountFiles(QString folder, ProtectedPathsSource protectedPaths) override;
    // Does not touch `sampleInstalled`: a test that wants the row to appear after installing makes
    // that function answer differently.
    QCoro::Task<void> ensureInstalled() override { return j.step(QStringLiteral("Library.ensureInstalled")); }
    // Asks the function on each call and is not journaled. The function must not be empty, or the
    // call throws.
    bool installed() const override { return sampleInstalled(); }

private:
    /// Journals through `step`, then hands the call to the queue when one is set.
    QCoro::Task<void> thenQueue(
        QCoro::Task<void> step, std::function<QCoro::Task<void>(OfflineEditQueueServices &)> call);

    NeighbourJournal &j;
};

/// Every neighbour the sign-in state and the clean-ups reach through the container, recording into one journal,
/// with answers a test sets: how many recordings are unsent, which operations fail or hang.
/// `Container container(neighbours.overrides());` serves them all; `addTo` adds them to overrides of its own.
class RecordingNeighbours
{
public:
    // Declared first, so that it is built before the recorders that take a reference to it and
    // destroyed after them.
    NeighbourJournal journal;
    RecordingUploads uploads { journal };
    RecordingAudioStorage audioStorage { journal };
    RecordingPlayback playback { journal };
    RecordingNavigation navigation { journal };
    RecordingStudy study { journal };
    RecordingChat chat { journal };
    RecordingQuizzes quizzes { journal };
    RecordingConsent consent { journal };
    RecordingTelemetry telemetry { journal };
    RecordingLibrary library { journal };

    /// Lends every recorder to a container through its service provider; they must outlive it.
    void addTo(state::Overrides &overrides);
    // The returned overrides point at this object's members, so it must stay in place and outlive
    // any container built from them. Declare it before the container in a test.
    state::Overrides overrides();
};

} // namespace tavoni::test
