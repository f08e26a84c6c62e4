/*
 * Carries out edits of single lectures: the server request is awaited first, then a write
 * transaction brings the stored row in line. Edits that write a row afterwards capture the account
 * stamp before their request and compare it inside the transaction, so an answer that arrives
 * after an account switch leaves the rows alone. Resetting m_guard makes a list refresh already
 * under way stale, so it cannot put older values back. Where the new state is known only to the
 * server, as after a restore or a retry, syncAfterServerChange runs a list refresh instead of a
 * local write.
 */
#include "app/data/lecture_entity.h"
#include "app/data/local_database.h"
#include "app/services/api/api_service.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/session/purged_lectures.h"
#include "platform/http/request_failure.h"
#include "platform/log/log.h"

#include <QPointer>

#include <exception>

namespace tavoni {

namespace {

db::Collection<LectureEntity> storedLectures()
{
    return LocalDatabase::instance().collection<LectureEntity>();
}

// The trash and the purge treat a lecture the server no longer has as done, so it still leaves the device.
QCoro::Task<void> goneCountsAsDone(QCoro::Task<void> request)
{
    try {
        co_await std::move(request);
    } catch (const http::RequestFailure &failure) {
        // A failure without a response, such as a lost connection, proves nothing about the
        // lecture, so it is rethrown like every status other than 404.
        if (!failure.hasResponse() || failure.status() != 404)
            throw;
    }
}

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// Only the address is kept, so localPurge must outlive the repository. Without this constructor
// the pointer stays null and purgeFromTrash takes its other branch.
LectureRepository::LectureRepository(
    ApiService &api, ListParseLedger &ledger, LectureLocalPurge &localPurge, QObject *parent)
    : LectureRepository(api, ledger, parent)
{
    m_localPurge = &localPurge;
}

// The number goes up before the signal, so the first announcement carries 1 and a listener never
// sees the same number twice in a row.
void LectureRepository::announceTrashChange()
{
    ++m_trashVersion;
    Q_EMIT trashChanged(m_trashVersion);
}

// The stamp is compared inside the transaction and before the guard reset, so a call left over
// from an earlier account neither deletes a row nor stops the refresh of the present one. All rows
// with the id go, and finding none is no error.
void LectureRepository::removeFromCache(const QString &lectureId, const AccountStamp &stamp)
{
    LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
        if (!RefreshGuard::isCurrentAccount(stamp))
            return;
        // A refresh that began before the removal must not write the row back.
        m_guard.reset();
        const db::Collection<LectureEntity> collection = storedLectures();
        for (const LectureEntity &row : collection.query().where(LectureQueries::serverIdEqualTo(lectureId)).findAll())
            collection.remove(txn, row.id);
    });
}

// The trash is announced before the row is removed and without looking at the account, so trash
// listeners hear of the server's change even when no row is deleted here. A listener called
// directly by the signal can still find the row stored.
QCoro::Task<void> LectureRepository::moveToTrash(QString lectureId)
{
    const QPointer<LectureRepository> self(this);
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<void> request = goneCountsAsDone(m_api.deleteTask(lectureId));
    co_await std::move(request);
    if (!self)
        co_return;
    announceTrashChange();
    removeFromCache(lectureId, stamp);
}

QCoro::Task<void> LectureRepository::purgeFromTrash(QString lectureId)
{
    const QPointer<LectureRepository> self(this);
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<void> request = goneCountsAsDone(m_api.purgeTask(lectureId));
    co_await std::move(request);
    if (!self)
        co_return;
    announceTrashChange();
    // The local purge is given only a lecture id and no stamp, so the account has to be compared
    // before it starts.
    if (!RefreshGuard::isCurrentAccount(stamp))
        co_return;
    if (m_localPurge) {
        QCoro::Task<void> purge = m_localPurge->purgeLectureLocalData(lectureId);
        co_await std::move(purge);
    } else {
        // Without a local purge nobody else marks the lecture, and the mark is what later writers
        // of its result are checked against.
        PurgedLectures::mark(lectureId);
    }
    // The purge was awaited, so the repository may be gone by now; removeFromCache compares the
    // account once more for the same reason.
    if (self)
        removeFromCache(lectureId, stamp);
}

// moveToTrash deleted the stored row, so there is nothing here to edit and the list refresh has to
// bring the lecture back. A failed sync is not thrown; it only leaves refreshPending set.
QCoro::Task<void> LectureRepository::restoreFromTrash(QString lectureId)
{
    const QPointer<LectureRepository> self(this);
    QCoro::Task<void> request = m_api.restoreTask(lectureId);
    co_await std::move(request);
    if (!self)
        co_return;
    announceTrashChange();
    QCoro::Task<void> sync = syncAfterServerChange();
    co_await std::move(sync);
}

// The server decides the state a retried lecture gets, so no status is written here and the list
// refresh fetches it.
QCoro::Task<void> LectureRepository::retry(QString lectureId)
{
    const QPointer<LectureRepository> self(this);
    QCoro::Task<void> request = m_api.retryTask(lectureId);
    co_await std::move(request);
    if (!self)
        co_return;
    QCoro::Task<void> sync = syncAfterServerChange();
    co_await std::move(sync);
}

// The request is not wrapped in goneCountsAsDone: a 404 reaches the caller and the row stays. The
// trash is not involved, so nothing is announced.
QCoro::Task<void> LectureRepository::cancelQueued(QString lectureId)
{
    const QPointer<LectureRepository> self(this);
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<void> request = m_api.cancelQueuedTask(lectureId);
    co_await std::move(request);
    if (self)
        removeFromCache(lectureId, stamp);
}

QCoro::Task<void> LectureRepository::rename(QString lectureId, QString title)
{
    const QPointer<LectureRepository> self(this);
    // Trimmed once, so server and row get the same text: "  Week 3 " becomes "Week 3" in both. A
    // title of spaces alone is sent as an empty one.
    const QString trimmed = title.trimmed();
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<void> request = m_api.renameLecture(lectureId, trimmed);
    co_await std::move(request);
    if (!self)
        co_return;
    // A list fetched before the rename may still carry the old title. The reset stands outside the
    // transaction, so it holds even when the write below fails.
    m_guard.reset();
    try {
        LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
            if (!RefreshGuard::isCurrentAccount(stamp))
                return;
            const db::Collection<LectureEntity> collection = storedLectures();
            std::optional<LectureEntity> row
                = collection.query().where(LectureQueries::serverIdEqualTo(lectureId)).findFirst();
            if (!row)
                return;
            row->title = trimmed;
            collection.put(txn, *row);
        });
    } catch (const std::exception &error) {
        // The next list refresh repairs the copy.
        log::write(QStringLiteral("[LectureRepository] 이름 변경 후 사본 갱신 실패: ") + messageOf(error));
    }
}

QCoro::Task<void> LectureRepository::assignFolder(QString lectureId, std::optional<QString> folderId)
{
    const QPointer<LectureRepository> self(this);
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<void> request = m_api.assignTaskFolder(lectureId, folderId);
    co_await std::move(request);
    if (!self)
        co_return;
    try {
        LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
            if (!RefreshGuard::isCurrentAccount(stamp))
                return;
            const db::Collection<LectureEntity> collection = storedLectures();
            std::optional<LectureEntity> row
                = collection.query().where(LectureQueries::serverIdEqualTo(lectureId)).findFirst();
            // Reset even when no row is found, because a running refresh could be about to store
            // this lecture with its old folder.
            m_guard.reset();
            if (!row)
                return;
            row->folderId = folderId;
            collection.put(txn, *row);
        });
    } catch (const std::exception &error) {
        log::write(QStringLiteral("[LectureRepository] 폴더 배정 후 사본 갱신 실패: ") + messageOf(error));
    }
}

// Writes nothing locally and uses no member after the await, so it needs neither an account stamp
// nor a QPointer.
QCoro::Task<YoutubeIngestResult> LectureRepository::createYoutubeLecture(std::optional<QString> folderId, QString link)
{
    QCoro::Task<YoutubeIngestResult> request = m_api.createYoutubeLecture(link, folderId);
    co_return co_await std::move(request);
}

QCoro::Task<void> LectureRepository::markOpened(QString lectureId)
{
    const QPointer<LectureRepository> self(this);
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<time::Instant> request = m_api.markTaskOpened(lectureId);
    const time::Instant openedAt = co_await std::move(request);
    if (!self)
        co_return;
    LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
        if (!RefreshGuard::isCurrentAccount(stamp))
            return;
        const db::Collection<LectureEntity> collection = storedLectures();
        std::optional<LectureEntity> row
            = collection.query().where(LectureQueries::serverIdEqualTo(lectureId)).findFirst();
        // Checked inside the transaction, because another write may have stored an opened time
        // while the request was awaited. Unlike in rename, a failing write reaches the caller.
        if (!row || row->openedAt)
            return;
        row->openedAt = openedAt;
        collection.put(txn, *row);
    });
}

// The result tells whether the local transaction went through, not whether the sync after it did.
// With deleted folder "f1" and target "f2", rows in "f1" move to "f2" in the same transaction as
// localStep.
QCoro::Task<bool> LectureRepository::moveLecturesOfDeletedFolder(
    std::optional<QString> targetFolderId, QString deletedFolderId, std::function<void(db::WriteTxn &)> localStep)
{
    const QPointer<LectureRepository> self(this);
    bool needsSync = false;
    bool failed = false;
    try {
        LocalDatabase::instance().writeTxn([&](db::WriteTxn &txn) {
            localStep(txn);
            const db::Collection<LectureEntity> collection = storedLectures();
            std::vector<LectureEntity> rows
                = collection.query().where(LectureQueries::folderIdEqualTo(deletedFolderId)).findAll();
            if (rows.empty())
                return;
            // With no target, an empty one or the deleted folder itself, there is no folder to
            // write, so the rows stay as they are until the list refresh brings the server's
            // answer.
            if (!targetFolderId || targetFolderId->isEmpty() || *targetFolderId == deletedFolderId) {
                needsSync = true;
                return;
            }
            for (LectureEntity &row : rows)
                row.folderId = *targetFolderId;
            collection.putAll(txn, rows);
            m_guard.reset();
        });
    } catch (const std::exception &error) {
        log::write(
            QStringLiteral("[LectureRepository] 폴더 삭제 뒤 사본 갱신 실패(목록을 다시 받는다): ") + messageOf(error));
        // An exception from localStep ends here too: the caller gets false instead of the
        // exception, and the list is fetched again.
        failed = true;
        needsSync = true;
    }
    if (needsSync && self) {
        QCoro::Task<void> sync = syncAfterServerChange();
        co_await std::move(sync);
    }
    co_return !failed;
}

// Both resets come before the check: without a last refresh time the stored copy cannot count as
// fresh, and a refresh that began before the server's change may hold the old list. A false result
// and an exception are treated alike, so callers such as restoreFromTrash fail only on their own
// request.
QCoro::Task<void> LectureRepository::syncAfterServerChange()
{
    const QPointer<LectureRepository> self(this);
    m_lastRefreshAt.reset();
    m_guard.reset();
    bool refreshed = false;
    try {
        QCoro::Task<bool> check = ensureFresh();
        refreshed = co_await std::move(check);
    } catch (const std::exception &) {
        refreshed = false;
    }
    // The dashboard keeps syncing while this is set.
    if (!refreshed && self)
        m_refreshPending = true;
}

} // namespace tavoni
