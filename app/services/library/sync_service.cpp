/*
 * Downloads an account's library page by page into the local database until the account is marked
 * done. runIfNeeded joins callers to one run per user, run() settles whether a download is due,
 * and download() requests a page, lets writePage store it and then saves the next cursor, so a
 * stopped download can go on from there. One account stamp, taken at the start, is tested again
 * around the waits and inside the transaction; if the account has changed, the run stops and
 * progress returns to idle. Marks taken before each request let newer local changes win over the
 * page.
 */
#include "app/services/library/sync_service.h"

#include "app/core/list_parse_ledger.h"
#include "app/data/category_entity.h"
#include "app/data/folder_entity.h"
#include "app/data/lecture_entity.h"
#include "app/data/local_database.h"
#include "app/services/api/api_service.h"
#include "app/services/installed_service.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/pending_lecture_edits.h"
#include "app/services/quiz/quiz_services.h"
#include "app/services/session/device_owner.h"
#include "app/services/session/purged_lectures.h"
#include "app/services/session/refresh_guard.h"
#include "app/services/study/study_services.h"
#include "platform/async/spawn.h"
#include "platform/db/database.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"
#include "platform/time/clock.h"

#include <QPointer>

#include <functional>

namespace tavoni {

namespace {

/// The run's account test: the account has not changed since `stamp` and it is the one being downloaded.
bool stillCurrent(const AccountStamp &stamp, const QString &userId)
{
    // Both halves are needed: a stamp can still be current and yet belong to another account than
    // the one this run was asked to download.
    return RefreshGuard::isCurrentAccount(stamp) && stamp.accountId == userId;
}

SyncProgress progressAt(SyncStage stage, int count = 0)
{
    SyncProgress progress;
    progress.stage = stage;
    progress.count = count;
    return progress;
}

QString failureText(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

/// The stored server ids of one collection among `ids`, in one query.
template<typename E, typename Condition> QSet<QString> storedIds(db::Database &database, Condition anyOf)
{
    QSet<QString> stored;
    // The condition selects by server id, so the rows found have one and can be dereferenced.
    for (const E &row : database.collection<E>().query().where(anyOf).findAll())
        stored.insert(*row.serverId);
    return stored;
}

/// The rows whose server id is neither stored nor earlier in `rows`.
template<typename E> std::vector<E> missingRows(const QList<E> &rows, QSet<QString> taken)
{
    std::vector<E> missing;
    for (const E &row : rows) {
        if (taken.contains(*row.serverId))
            continue;
        // `taken` is the function's own copy and grows with each row kept: for rows a, b, a with b
        // stored, the result is the first a alone.
        taken.insert(*row.serverId);
        missing.push_back(row);
    }
    return missing;
}

} // namespace

// The account id follows the colon, so each account has its own mark and cursor. The legacy keys
// are the same texts without colon and account.
const QString SyncService::kDoneKeyPrefix = QStringLiteral("sync_initial_done_v1:");
const QString SyncService::kCursorKeyPrefix = QStringLiteral("sync_initial_cursor_v1:");
const QString SyncService::kRecentAudioIdsKey = QStringLiteral("sync_recent60d_audio_ids");
const QString SyncService::kLegacyDoneKey = QStringLiteral("sync_initial_done_v1");
const QString SyncService::kLegacyCursorKey = QStringLiteral("sync_initial_cursor_v1");

SyncService::SyncService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(dependencies)
{
}

QCoro::Task<void> SyncService::runIfNeeded(QString userId)
{
    if (!m_running.contains(userId)) {
        async::Promise<void> done;
        const async::Future<void> joined = done.future();
        // Entered before run() is called, because a QCoro task starts at once and a call made
        // during its first steps must find this run and join it.
        m_running.insert(userId, joined);
        async::Future<void> work = async::toFuture<void>(run(userId));
        const QPointer<SyncService> self(this);
        async::spawn(async::settleRun(work, done,
                         [self, userId, joined] {
                             const auto running = self ? self->m_running.constFind(userId)
                                                       : QHash<QString, async::Future<void>>::const_iterator();
                             // Removes the entry only if it is still this run's, so that a later
                             // run under the same user keeps its own. The pointer guards against a
                             // service that is already gone.
                             if (self && running != self->m_running.cend() && *running == joined)
                                 self->m_running.remove(userId);
                         }),
            QStringLiteral("[SyncService] "));
    }
    // A local copy of the future, so the wait does not depend on the map entry, which is removed
    // when the run ends.
    const async::Future<void> running = *m_running.constFind(userId);
    co_await running;
}

QCoro::Task<void> SyncService::run(QString userId)
{
    // Taken once and handed down. A fresh stamp at each step would match whatever account is
    // signed in by then and hide a change.
    const AccountStamp stamp = RefreshGuard::captureAccount();
    if (!stillCurrent(stamp, userId))
        co_return;
    // Must come before the test below, since it may set this account's done mark from the legacy
    // key.
    migrateLegacyKeys(userId);
    if (m_deps.preferences.getBool(kDoneKeyPrefix + userId).value_or(false))
        co_return;
    QCoro::Task<void> download = this->download(userId, stamp);
    co_await std::move(download);
}

QCoro::Task<void> SyncService::download(QString userId, AccountStamp stamp)
{
    // Fails here, before anything is written or reported, when the database is not open.
    db::Database &database = LocalDatabase::instance();
    Q_UNUSED(database);
    // The coroutine can outlive the service. After each wait this pointer is tested before a
    // member is used.
    const QPointer<SyncService> self(this);
    prefs::Preferences &preferences = m_deps.preferences;
    const QString cursorKey = kCursorKeyPrefix + userId;
    // Three states matter: no cursor means that nothing began, an empty one that no page was
    // finished, and a text names the page to ask for next. The first two both request the first
    // page.
    std::optional<QString> cursor = preferences.getString(cursorKey);
    const time::Instant startedAt = time::clock().now();
    m_progress.set(progressAt(SyncStage::loading));
    if (!cursor) {
        if (!stillCurrent(stamp, userId)) {
            stopForAccountBoundary();
            co_return;
        }
        // The empty text marks a run that began and has written no page yet.
        preferences.setString(cursorKey, QString());
        cursor = QString();
    }

    // Counts the pages of this run alone. If an earlier run stored 300 items and this one receives
    // the remaining 120, progress and the report say 120.
    int count = 0;
    try {
        while (true) {
            if (!stillCurrent(stamp, userId)) {
                stopForAccountBoundary();
                co_return;
            }
            // Taken before the request, so a local change made while the page is on its way wins over the page.
            const qint64 toggleSequence = m_deps.study.studyCheckToggleSequence();
            const QuizServerListMark mark = m_deps.quizzes.markBeforeServerList();
            QCoro::Task<InitialSyncReply> request = m_deps.api.getSyncInitial(
                m_deps.ledger, cursor->isEmpty() ? std::nullopt : std::optional<QString>(*cursor));
            InitialSyncReply reply = co_await std::move(request);
            if (!self)
                co_return;
            // Read before the page is moved into writePage.
            const int items = reply.page.lectureItems;
            QCoro::Task<bool> write = writePage(std::move(reply.page), userId, stamp, toggleSequence, mark);
            const bool written = co_await std::move(write);
            if (!self)
                co_return;
            // With the service still alive, false means that the account changed; the cursor
            // stays, so the same page is asked for again next time.
            if (!written) {
                stopForAccountBoundary();
                co_return;
            }
            count += items;
            m_progress.set(progressAt(SyncStage::loading, count));

            if (!stillCurrent(stamp, userId)) {
                stopForAccountBoundary();
                co_return;
            }
            const InitialSyncPaging paging = reply.checkedPaging();
            if (paging.recentAudioIds)
                preferences.setStringList(kRecentAudioIdsKey, *paging.recentAudioIds);
            if (!stillCurrent(stamp, userId)) {
                stopForAccountBoundary();
                co_return;
            }
            if (!paging.nextCursor) {
                // The done mark follows only after the report below. A run cut off between the two
                // finds neither cursor nor mark and begins at the first page again, where folders
                // and lectures already stored are skipped.
                preferences.remove(cursorKey);
                break;
            }
            // Saved after the page is written. If the app stops between the two, the page is
            // fetched twice rather than left out, and writePage copes with rows it already stored.
            preferences.setString(cursorKey, *paging.nextCursor);
            cursor = paging.nextCursor;
        }

        const time::Instant finishedAt = time::clock().now();
        // The report has its own try: when it fails, that is logged and the download still counts
        // as done.
        try {
            QCoro::Task<void> report = m_deps.api.postDeviceSession({ .sessionStartedAt = startedAt,
                .initialLoadStartedAt = startedAt,
                .initialLoadFinishedAt = finishedAt,
                .lectureCount = count,
                .isPowerUser = count >= kPowerUserLectures });
            co_await std::move(report);
        } catch (const std::exception &failure) {
            log::write(QStringLiteral("[SyncService] 기기 세션 보고를 보내지 못했다: ") + failureText(failure));
        }
        if (!self)
            co_return;
        if (!stillCurrent(stamp, userId)) {
            stopForAccountBoundary();
            co_return;
        }
        // Set last, after one more account test, so a run that failed or was stopped earlier is
        // not taken for complete.
        preferences.setBool(kDoneKeyPrefix + userId, true);
        SyncProgress done = progressAt(SyncStage::done, count);
        // Instants count microseconds and the cast cuts off the rest: a difference of 2,500,900
        // becomes 2500 ms.
        done.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::microseconds(finishedAt.micros - startedAt.micros));
        m_progress.set(done);
    } catch (const std::exception &failure) {
        if (self) {
            SyncProgress failed = progressAt(SyncStage::error, count);
            failed.error = failureText(failure);
            m_progress.set(failed);
        }
        // Passed on after it was shown as progress, so run() fails as well. The stored cursor is
        // not touched here, and a later run continues from it.
        throw;
    }
}

// Stores one page: first it gathers what needs waiting, then it writes the rows in one
// transaction, then it replaces wrong answers lecture by lecture. False means that the account
// changed or the service is gone, and the caller must not move the cursor.
QCoro::Task<bool> SyncService::writePage(
    InitialSyncPage page, QString userId, AccountStamp stamp, qint64 toggleSequence, QuizServerListMark mark)
{
    const QPointer<SyncService> self(this);
    // Holds copies of the stamp and the id and nothing of the service, so it can be called at any
    // later point.
    const std::function<bool()> current = [stamp, userId] { return stillCurrent(stamp, userId); };

    // The lectures whose wrong answers the server's list replaces, in page order, each with its list guard.
    struct WrongAnswerReplacement
    {
        QString lectureId;
        QJsonArray wrongNotes;
        std::function<bool()> listGuard;
    };
    QList<WrongAnswerReplacement> replacements;
    if (!page.lectures.isEmpty()) {
        QStringList ids;
        for (const SyncedLecture &lecture : page.lectures)
            ids.append(*lecture.lecture.serverId);
        QCoro::Task<QSet<QString>> ask = m_deps.quizzes.lectureIdsWithWrongAnswers(ids);
        const QSet<QString> withLocalWrongAnswers = co_await std::move(ask);
        if (!self)
            co_return false;
        for (const SyncedLecture &lecture : page.lectures) {
            const QString &id = *lecture.lecture.serverId;
            // An empty server list matters when the device has wrong answers, because it replaces
            // them too. Lectures with none on either side are skipped. The guard is made from the
            // mark taken before the request.
            if (!lecture.wrongNotes.isEmpty() || withLocalWrongAnswers.contains(id))
                replacements.append({ id, lecture.wrongNotes, m_deps.quizzes.serverListGuard(id, mark) });
        }
    }

    // A study check without a time is never laid over a local one, so it is not applied at all.
    bool hasStudyChecks = false;
    for (const SyncedLecture &lecture : page.lectures)
        hasStudyChecks = hasStudyChecks || (lecture.studyCheck && lecture.studyCheck->updatedAt);
    QList<QueuedEdit> queued;
    // The queue is read only when a study check or a wrong answer list of this page has to be
    // judged against it.
    if (hasStudyChecks || !replacements.isEmpty()) {
        // One reading of the queue judges every lecture of the page.
        QCoro::Task<QList<QueuedEdit>> read = m_deps.queue.pendingEdits();
        queued = co_await std::move(read);
        if (!self)
            co_return false;
    }

    bool hasResults = false;
    for (const SyncedLecture &lecture : page.lectures)
        hasResults = hasResults || lecture.result.has_value();
    // Nothing to store, so no transaction is opened; the account test still decides the answer.
    if (page.categories.isEmpty() && page.folders.isEmpty() && page.lectures.isEmpty() && !hasResults)
        co_return current();

    bool accountChanged = false;
    db::Database &database = LocalDatabase::instance();
    m_deps.lectures.results().writeInitialSyncPage(database, [&](InitialSyncResultWriter &writer) {
        // Tested again inside the transaction because the account may have changed during the
        // waits above. The flag carries the result out of the callback.
        if (!current()) {
            accountChanged = true;
            return;
        }
        db::WriteTxn &txn = writer.txn();
        if (!page.categories.isEmpty()) {
            QStringList ids;
            for (const CategoryEntity &category : page.categories)
                ids.append(*category.serverId);
            const auto categories = database.collection<CategoryEntity>();
            // For categories the server wins: rows with the page's ids are removed and written
            // anew, in the same transaction. Categories that the page does not name stay.
            categories.query().where(CategoryQueries::serverIdAnyOf(ids)).removeAll(txn);
            std::vector<CategoryEntity> rows(page.categories.cbegin(), page.categories.cend());
            categories.putAll(txn, rows);
        }
        if (!page.folders.isEmpty()) {
            QStringList ids;
            for (const FolderEntity &folder : page.folders)
                ids.append(*folder.serverId);
            // Unlike categories, a stored folder is left as it is and only missing ones are added,
            // so local state survives a repeated page. Lectures below follow the same rule.
            std::vector<FolderEntity> rows
                = missingRows(page.folders, storedIds<FolderEntity>(database, FolderQueries::serverIdAnyOf(ids)));
            database.collection<FolderEntity>().putAll(txn, rows);
        }

        // A lecture purged on this device is never brought back.
        QList<const SyncedLecture *> allowed;
        for (const SyncedLecture &lecture : page.lectures) {
            if (PurgedLectures::allowsWrite(*lecture.lecture.serverId, current))
                allowed.append(&lecture);
        }
        QList<LectureEntity> lectureRows;
        std::vector<LectureResultEntity> resultRows;
        // Rows and results both come from `allowed`, so a purged lecture does not get its result
        // back either.
        for (const SyncedLecture *lecture : allowed) {
            lectureRows.append(lecture->lecture);
            if (lecture->result)
                resultRows.push_back(*lecture->result);
        }
        if (!lectureRows.isEmpty()) {
            QStringList ids;
            for (const LectureEntity &lecture : lectureRows)
                ids.append(*lecture.serverId);
            std::vector<LectureEntity> rows
                = missingRows(lectureRows, storedIds<LectureEntity>(database, LectureQueries::serverIdAnyOf(ids)));
            database.collection<LectureEntity>().putAll(txn, rows);
        }
        // Receives the results of all allowed lectures, including those whose own row was already
        // stored and therefore not written above.
        writer.write(std::move(resultRows));
        for (const SyncedLecture *lecture : allowed) {
            const QString &id = *lecture->lecture.serverId;
            if (!lecture->studyCheck || !lecture->studyCheck->updatedAt)
                continue;
            const bool writeQueued = PendingLectureEdits::fromEdits(id, queued).hasStudyCheck;
            // `queued` covers requests waiting in the queue, and `toggleSequence`, read before the
            // request, reveals ticks made since. A snapshot that passes both must still supersede
            // the row's stamp.
            if (m_deps.study.allowsServerSnapshot(id, toggleSequence, writeQueued, std::nullopt))
                m_deps.studyChecks.applyServerSnapshotInOpenTxn(database, txn, id, *lecture->studyCheck);
        }
    });
    if (accountChanged)
        co_return false;

    // Runs after the transaction because each replacement waits. The account is therefore tested
    // before each lecture, and the guard passed along combines that test with the lecture's own
    // list guard.
    for (const WrongAnswerReplacement &replacement : replacements) {
        if (!current())
            co_return false;
        const std::function<bool()> listGuard = replacement.listGuard;
        try {
            QCoro::Task<void> replace = m_deps.quizzes.replaceWrongAnswersFromServer(
                replacement.lectureId, replacement.wrongNotes,
                [current, listGuard] { return current() && listGuard(); }, queued);
            co_await std::move(replace);
        } catch (const std::exception &failure) {
            // One failed list does not stop the others, and the page still counts as written, so
            // the cursor moves on past it.
            log::write(QStringLiteral("[SyncService] 오답 목록을 바꾸지 못했다(") + replacement.lectureId
                + QStringLiteral("): ") + failureText(failure));
        }
        if (!self)
            co_return false;
    }
    co_return true;
}

void SyncService::migrateLegacyKeys(const QString &userId)
{
    prefs::Preferences &preferences = m_deps.preferences;
    // The usual case after the first run: with neither legacy key present there is nothing to
    // move.
    if (!preferences.contains(kLegacyDoneKey) && !preferences.contains(kLegacyCursorKey))
        return;
    // The keys of the earlier version named no account: only the device's owner may inherit them.
    if (readDeviceOwnerId(preferences) == userId) {
        if (preferences.getBool(kLegacyDoneKey).value_or(false))
            preferences.setBool(kDoneKeyPrefix + userId, true);
        // An empty cursor is carried over as well; download() reads it as a run that has finished
        // no page.
        if (const std::optional<QString> cursor = preferences.getString(kLegacyCursorKey))
            preferences.setString(kCursorKeyPrefix + userId, *cursor);
    }
    // Removed whether or not they were inherited. If an account other than the owner runs first,
    // the old marks are dropped and no later account can take them over.
    preferences.remove(kLegacyDoneKey);
    preferences.remove(kLegacyCursorKey);
}

void SyncService::stopForAccountBoundary()
{
    // Touches the progress alone. The cursor stays under the account's key, so its next run goes
    // on from the last page that was finished.
    m_progress.set(progressAt(SyncStage::idle));
}

QCoro::Task<void> SyncService::markAccessed(QString lectureId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        co_return;
    const AccountStamp stamp = RefreshGuard::captureAccount();
    const auto lectures = database->collection<LectureEntity>();
    // Ties the write to the account signed in at the call. The row is read and put back in one
    // transaction with only its access time changed; a lecture without a row is left out, not
    // created.
    database->writeTxn([&](db::WriteTxn &txn) {
        if (!RefreshGuard::isCurrentAccount(stamp))
            return;
        std::optional<LectureEntity> row
            = lectures.query().where(LectureQueries::serverIdEqualTo(lectureId)).findFirst();
        if (!row || !RefreshGuard::isCurrentAccount(stamp))
            return;
        row->lastAccessedAt = time::clock().now();
        lectures.put(txn, *row);
    });
}

QCoro::Task<QStringList> SyncService::readRecent60dAudioIds()
{
    // The list comes from the latest page that carried one, and is empty before that. Its key
    // names no account, unlike the done marks and cursors.
    co_return m_deps.preferences.getStringList(kRecentAudioIdsKey).value_or(QStringList());
}

QCoro::Task<void> SyncService::clearSyncState()
{
    prefs::Preferences &preferences = m_deps.preferences;
    // The legacy keys are removed by name, since they lack the colon and the prefix test below
    // would miss them.
    for (const QString &key : { kLegacyDoneKey, kRecentAudioIdsKey, kLegacyCursorKey })
        preferences.remove(key);
    // Covers every account that left a mark or cursor on this device, so each of them downloads
    // from the first page again.
    for (const QString &key : preferences.keys()) {
        if (key.startsWith(kDoneKeyPrefix) || key.startsWith(kCursorKeyPrefix))
            preferences.remove(key);
    }
    co_return;
}

const state::ServiceProvider<SyncService> syncServiceProvider { QStringLiteral("syncService"),
    state::Lifetime::KeepAlive, requireInstalled<SyncService>("the initial sync") };

} // namespace tavoni
