/*
 * Implements the journal that the recording test doubles write into, together with their longer
 * operations. Each recorder method turns its arguments into short texts and hands them to the
 * journal under a fixed "Subsystem.operation" name, and the journal appends the entry before it
 * waits or throws. That name is also the key a test puts into `failing` or `hanging`, so renaming
 * one here silently detaches the tests that use it. The library recorder goes one step further:
 * once its journal step has succeeded, it forwards offline queue calls to the queue a test may
 * have set. Finally the recorders are lent to a container's overrides as raw pointers.
 */
#include "tests/support/recording_neighbours.h"

#include "platform/state/overrides.h"
#include "platform/time/iso8601.h"

#include <stdexcept>

namespace tavoni::test {

namespace {

QString entryOf(const QString &operation, const QStringList &arguments)
{
    // Only an empty list drops the parentheses: {"L1", "none"} gives "op(L1,none)", while a list
    // holding one empty text gives "op()".
    if (arguments.isEmpty())
        return operation;
    return operation + QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The message carries the operation, as in "Upload.quiesce failed", so a test that catches it can
// tell which call broke.
[[noreturn]] void fail(const QString &operation)
{
    throw std::runtime_error(operation.toStdString() + " failed");
}

// Callers name `T` explicitly, because the provider gives the interface and the pointer gives the
// recorder's own type, and deduction from both would conflict. The pointer then converts to that
// interface's base part.
template<class T> void lend(state::Overrides &overrides, const state::ServiceProvider<T> &provider, T *service)
{
    // The lambda keeps just the pointer, so the recorder must still be alive whenever the
    // container builds this service.
    overrides.with(provider, [service](state::Ref &) { return state::Service<T>::borrowing(service); });
}

QString shownSet(QSet<QString> values)
{
    // QSet has no stable iteration order, so the values are sorted to make entries comparable: b
    // and a give "{a b}", an empty set "{}".
    QStringList sorted(values.begin(), values.end());
    sorted.sort();
    return QLatin1Char('{') + sorted.join(QLatin1Char(' ')) + QLatin1Char('}');
}

} // namespace

QString shown(const std::optional<QString> &id)
{
    // Only an absent id becomes "none"; an id that is present but empty stays an empty text.
    return id.value_or(QStringLiteral("none"));
}

void NeighbourJournal::releaseHanging()
{
    // The fresh promise is in place before the old one is fulfilled. A resumed caller that enters
    // a hanging operation again therefore waits on the new promise instead of running through on
    // the one just released.
    async::Promise<void> released = std::exchange(m_release, async::Promise<void>());
    released.setValue();
}

// Does not look at `hanging`, since a synchronous call cannot wait; the exception goes straight to
// the caller, with the entry already written.
void NeighbourJournal::note(const QString &operation, const QStringList &arguments)
{
    entries << entryOf(operation, arguments);
    if (failing.contains(operation))
        fail(operation);
}

// Takes its texts by value, because a reference could dangle once the coroutine is suspended.
// QCoro tasks start at the call, so the entry is there before anyone awaits; an exception is held
// in the task and surfaces at the await.
QCoro::Task<void> NeighbourJournal::step(QString operation, QStringList arguments)
{
    entries << entryOf(operation, arguments);
    if (hanging.contains(operation)) {
        async::Future<void> released = m_release.future();
        ++m_waiting;
        co_await released;
        --m_waiting;
    }
    // Checked after the wait, so a test can still decide while the call hangs whether it will
    // fail.
    if (failing.contains(operation))
        fail(operation);
}

QCoro::Task<void> RecordingUploads::clearShareAccountState(std::optional<SignOutSource> source)
{
    // The journal shows the enumerator's number, so reordering the enum changes the expected
    // entries.
    const QString shownSource = source ? QString::number(int(*source)) : QStringLiteral("none");
    return j.step(QStringLiteral("Upload.clearShareAccountState"), { shownSource });
}

UploadAccountScopeToken RecordingUploads::activateUploadScope(QString userId)
{
    // Journaled first: when this operation is set to fail, the exception leaves the scope on its
    // previous account.
    j.note(QStringLiteral("Upload.activateUploadScope"), { userId });
    return scope.activate(userId);
}

QCoro::Task<void> RecordingAudioStorage::clearUserData(std::optional<QString> leaving, QSet<QString> kept)
{
    return j.step(QStringLiteral("AudioStorage.clearUserData"), { shown(leaving), shownSet(std::move(kept)) });
}

QCoro::Task<void> RecordingStudy::runInEditWriteGate(QString key, std::function<QCoro::Task<void>()> body)
{
    // A failure here is rethrown at the await, so `body` is not run. No turn is held per key:
    // bodies of two calls with the same key may interleave.
    QCoro::Task<void> entered = j.step(QStringLiteral("Study.runInEditWriteGate"), { key });
    co_await std::move(entered);
    // `body` is a by-value parameter and so lives in this coroutine's frame until the task it
    // returned has finished, which a capturing coroutine lambda needs.
    QCoro::Task<void> turn = body();
    co_await std::move(turn);
}

QCoro::Task<bool> RecordingStudy::saveStudyCheck(
    QString lectureId, QMap<qint64, bool> toggles, std::optional<QString> userId)
{
    QStringList shownToggles;
    // QMap iterates in key order, so toggles {2: true, 0: false} read "0=0 2=1" however they were
    // inserted.
    for (auto toggle = toggles.cbegin(); toggle != toggles.cend(); ++toggle)
        shownToggles << QStringLiteral("%1=%2").arg(toggle.key()).arg(toggle.value() ? 1 : 0);
    return j.answer(QStringLiteral("Study.saveStudyCheck"),
        { lectureId, shownToggles.join(QLatin1Char(' ')), shown(userId) }, saveAnswer);
}

QCoro::Task<void> RecordingStudy::refreshStudyCheckFromServer(QString lectureId, bool overwrite, bool wakeQueue)
{
    return j.step(QStringLiteral("Study.refreshStudyCheckFromServer"),
        { lectureId, overwrite ? QStringLiteral("overwrite") : QStringLiteral("keep"),
            wakeQueue ? QStringLiteral("wake") : QStringLiteral("quiet") });
}

bool RecordingStudy::allowsServerSnapshot(
    QString lectureId, qint64 sequence, bool writeQueued, std::optional<qint64>) const
{
    // A const method may write here because `j` is a reference, and constness does not reach the
    // journal behind it. The unnamed last argument is neither journaled nor used in the answer.
    j.note(QStringLiteral("Study.allowsServerSnapshot"),
        { lectureId, QString::number(sequence),
            writeQueued ? QStringLiteral("queued") : QStringLiteral("not-queued") });
    return snapshotAllowed && !writeQueued;
}

QCoro::Task<void> RecordingStudy::showExportPicker(QPointer<QObject>, Lecture lecture, std::optional<QRectF> origin)
{
    // A 300 by 200 rectangle at (10, 20) reads "300x200+10+20"; a negative x of -5 reads "+-5".
    const QString where = origin
        ? QStringLiteral("%1x%2+%3+%4").arg(origin->width()).arg(origin->height()).arg(origin->x()).arg(origin->y())
        : QStringLiteral("none");
    return j.step(QStringLiteral("Study.showExportPicker"), { lecture.id, where });
}

RefreshTicket RecordingQuizzes::captureAllRefresh()
{
    j.note(QStringLiteral("Quiz.captureAllRefresh"));
    return {};
}

QuizServerListMark RecordingQuizzes::markBeforeServerList()
{
    j.note(QStringLiteral("Quiz.markBeforeServerList"));
    return {};
}

std::function<bool()> RecordingQuizzes::serverListGuard(QString lectureId, QuizServerListMark)
{
    j.note(QStringLiteral("Quiz.serverListGuard"), { lectureId });
    // Copies the flag when the guard is made, so changing `serverListWelcome` afterwards affects
    // later guards but not this one.
    return [welcome = serverListWelcome] { return welcome; };
}

QCoro::Task<QSet<QString>> RecordingQuizzes::lectureIdsWithWrongAnswers(QStringList lectureIds)
{
    // The answer is the overlap, while the entry lists all ids asked for: asking a, b, c with {b,
    // x} set answers {b} and journals "(a b c)".
    QSet<QString> found;
    for (const QString &id : lectureIds)
        if (lecturesWithWrongAnswers.contains(id))
            found.insert(id);
    return j.answer(QStringLiteral("Quiz.lectureIdsWithWrongAnswers"), { lectureIds.join(QLatin1Char(' ')) }, found);
}

QCoro::Task<void> RecordingQuizzes::replaceWrongAnswersFromServer(
    QString lectureId, QJsonArray wrongNotes, std::function<bool()> guard, QList<QueuedEdit> queued)
{
    // The guard runs once, while the arguments are built, so anything it journals itself comes
    // before this entry. It must hold a function, as calling an empty std::function throws.
    return j.step(QStringLiteral("Quiz.replaceWrongAnswersFromServer"),
        { lectureId, QString::number(wrongNotes.size()),
            guard() ? QStringLiteral("guarded-pass") : QStringLiteral("guarded-stop"),
            QString::number(queued.size()) });
}

QCoro::Task<void> RecordingLibrary::thenQueue(
    QCoro::Task<void> step, std::function<QCoro::Task<void>(OfflineEditQueueServices &)> call)
{
    // The caller has already started `step`, so its entry exists by now. If it failed, the await
    // rethrows and the queue stays untouched.
    co_await std::move(step);
    // Read after the step, so a queue set while the call was hanging is used.
    if (queue) {
        QCoro::Task<void> done = call(*queue);
        co_await std::move(done);
    }
}

QCoro::Task<int> RecordingLibrary::reconcileForUser(QString userId)
{
    QCoro::Task<void> step = j.step(QStringLiteral("Library.reconcileForUser"), { userId });
    co_await std::move(step);
    // Unlike the copied answers of the other recorders, `foreignEntries` is read after the step
    // and can still be changed during a hang.
    if (!queue)
        co_return foreignEntries;
    QCoro::Task<int> dropped = queue->reconcileForUser(userId);
    co_return co_await std::move(dropped);
}

void RecordingLibrary::startOfflineQueue()
{
    j.note(QStringLiteral("Library.startOfflineQueue"));
    if (queue)
        queue->startOfflineQueue();
}

void RecordingLibrary::stopOfflineQueue()
{
    j.note(QStringLiteral("Library.stopOfflineQueue"));
    if (queue)
        queue->stopOfflineQueue();
}

QCoro::Task<void> RecordingLibrary::clearQueue()
{
    // Raised at once, before any hang or failure, so a caller comparing generations sees the clear
    // from the moment it was asked for.
    ++generation;
    return thenQueue(j.step(QStringLiteral("Library.clearQueue")), [](auto &q) { return q.clearQueue(); });
}

QCoro::Task<void> RecordingLibrary::dropForOwner(QString ownerUserId)
{
    ++generation;
    return thenQueue(j.step(QStringLiteral("Library.dropForOwner"), { ownerUserId }),
        [ownerUserId](auto &q) { return q.dropForOwner(ownerUserId); });
}

QCoro::Task<void> RecordingLibrary::dropForLecture(QString lectureId, QSet<QString> quizSessionIds)
{
    QStringList sessions(quizSessionIds.begin(), quizSessionIds.end());
    // Sorted for a stable entry and joined with "+", since the comma already separates arguments:
    // {s2, s1} reads "(L1,s1+s2)". The queue gets the set itself.
    sessions.sort();
    return thenQueue(j.step(QStringLiteral("Library.dropForLecture"), { lectureId, sessions.join(QLatin1Char('+')) }),
        [lectureId, quizSessionIds](auto &q) { return q.dropForLecture(lectureId, quizSessionIds); });
}

QCoro::Task<void> RecordingLibrary::dropByPathPrefix(QString prefix)
{
    // Leaves `generation` alone, as `dropForLecture` does; only `clearQueue` and `dropForOwner`
    // raise it.
    return thenQueue(j.step(QStringLiteral("Library.dropByPathPrefix"), { prefix }),
        [prefix](auto &q) { return q.dropByPathPrefix(prefix); });
}

QCoro::Task<void> RecordingLibrary::enqueueRequest(
    QueuedRequest request, qint64 clearGeneration, std::optional<QString> owner, std::optional<QString> mergeKey)
{
    // Shows only the request's method and path, so requests that differ elsewhere give equal
    // entries. The generation is journaled as given and not compared with the current one here.
    return thenQueue(j.step(QStringLiteral("Library.enqueueRequest"),
                         { request.method + QLatin1Char(' ') + request.path, QString::number(clearGeneration),
                             shown(owner), shown(mergeKey) }),
        [request, clearGeneration, owner, mergeKey](
            auto &q) { return q.enqueueRequest(request, clearGeneration, owner, mergeKey); });
}

QCoro::Task<void> RecordingLibrary::flushIfOnline()
{
    return thenQueue(j.step(QStringLiteral("Library.flushIfOnline")), [](auto &q) { return q.flushIfOnline(); });
}

QCoro::Task<void> RecordingLibrary::rewriteMergeKeyBase(QString mergeKey, std::optional<time::Instant> baseTime)
{
    return thenQueue(j.step(QStringLiteral("Library.rewriteMergeKeyBase"),
                         { mergeKey, baseTime ? time::formatIso(*baseTime) : QStringLiteral("none") }),
        [mergeKey, baseTime](auto &q) { return q.rewriteMergeKeyBase(mergeKey, baseTime); });
}

QCoro::Task<void> RecordingLibrary::clearAccountFiles(
    QString folder, std::optional<QString> owner, QSet<QString> kept, ProtectedPathsSource, QStringList topFolders)
{
    // The protected paths source is never called and no file is touched. `kept` is sorted, but the
    // top folders keep the caller's order.
    return j.step(QStringLiteral("Library.clearAccountFiles"),
        { folder, shown(owner), shownSet(std::move(kept)), topFolders.join(QLatin1Char(' ')) });
}

QCoro::Task<void> RecordingLibrary::retryAccountFiles(QString folder, ProtectedPathsSource)
{
    return j.step(QStringLiteral("Library.retryAccountFiles"), { folder });
}

void RecordingNeighbours::addTo(state::Overrides &overrides)
{
    // One recorder may stand behind several providers, so the three upload interfaces share the
    // same fields and scope.
    lend<UploadServices>(overrides, uploadServicesProvider, &uploads);
    lend<UploadLedgerRepair>(overrides, uploadLedgerRepairProvider, &uploads);
    lend<UploadCoordinatorHooks>(overrides, uploadCoordinatorProvider, &uploads);
    lend<AudioStorage>(overrides, audioStorageProvider, &audioStorage);
    lend<PendingUserFiles>(overrides, pendingUserFilesProvider, &audioStorage);
    lend<StorageSweeps>(overrides, storageSweepsProvider, &audioStorage);
    lend<PlaybackServices>(overrides, playbackServicesProvider, &playback);
    lend<PlayEventFlush>(overrides, playEventFlushProvider, &playback);
    lend<NavigationServices>(overrides, navigationServicesProvider, &navigation);
    lend<StudyServices>(overrides, studyServicesProvider, &study);
    lend<ChatServices>(overrides, chatServicesProvider, &chat);
    lend<QuizServices>(overrides, quizServicesProvider, &quizzes);
    lend<ConsentService>(overrides, consentServiceProvider, &consent);
    lend<TelemetryServices>(overrides, telemetryServicesProvider, &telemetry);
    lend<LibraryServices>(overrides, libraryServicesProvider, &library);
    lend<SampleLectureInstaller>(overrides, sampleLectureInstallerProvider, &library);
}

state::Overrides RecordingNeighbours::overrides()
{
    state::Overrides served;
    addTo(served);
    return served;
}

} // namespace tavoni::test
