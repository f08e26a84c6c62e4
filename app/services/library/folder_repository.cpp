/*
 * Keeps a local copy of the folder list, refreshes it from the server and reports it to watchers.
 * Refreshes and edits both write to the database, and a watch reads the list again on each change
 * there. Create, rename and delete call the server first, so a failed request leaves the copy
 * alone. They then reset the guard, which outdates the ticket of a refresh already under way; such
 * a refresh returns the local list instead of writing.
 */
#include "app/services/library/folder_repository.h"

#include "app/core/list_parse.h"
#include "app/data/local_database.h"
#include "app/services/api/api_service.h"
#include "app/services/installed_service.h"
#include "app/services/library/folder_lecture_moves.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"

#include <QSet>

#include <chrono>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

const QString folderRepositoryTag = QStringLiteral("[FolderRepository] ");
// Older than this, a listen refreshes the copy in the background; exactly this old is still fresh.
constexpr time::Micros maxCopyAge = 300s;

db::Collection<FolderEntity> folders(db::Database &database)
{
    return database.collection<FolderEntity>();
}

void removeRowsOf(const db::Collection<FolderEntity> &rows, db::WriteTxn &txn, const QString &folderId)
{
    rows.query().where(FolderQueries::serverIdEqualTo(folderId)).removeAll(txn);
}

QString describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

FolderWatch::FolderWatch(FolderRepository &repository, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
{
}

// Connect to the signals before calling this: the coroutine runs at once up to its first wait, so
// with a non-empty copy the first list goes out before this returns.
void FolderWatch::start()
{
    // Every committed change of the copy lists again, also after a failed start.
    if (db::Database *database = LocalDatabase::tryInstance())
        connect(folders(*database).watch(), &db::ChangeWatcher::changed, this,
            async::guarded(folderRepositoryTag, this, &FolderWatch::emitLocal));
    async::spawn(begin(QPointer<FolderWatch>(this)), folderRepositoryTag);
}

void FolderWatch::emitLocal()
{
    // A read error goes out as a signal and leaves the connection in place, so the next change
    // tries again.
    try {
        Q_EMIT listed(m_repository.readLocal());
    } catch (...) {
        Q_EMIT failed(std::current_exception());
    }
}

// The watch may be destroyed during a wait, so the coroutine holds a QPointer and checks it after
// each wait before touching members.
QCoro::Task<void> FolderWatch::begin(QPointer<FolderWatch> self)
{
    try {
        FolderRepository &repository = self->m_repository;
        const QList<Folder> local = repository.readLocal();
        // With nothing to show, the server's answer is awaited and a failed fetch is reported to
        // listeners. A non-empty copy is shown without waiting, even when stale.
        if (local.isEmpty()) {
            async::Future<QList<Folder>> refresh = repository.refreshFromServer();
            const QList<Folder> fetched = co_await refresh;
            if (!self)
                co_return;
            Q_EMIT self->listed(fetched);
        } else {
            if (repository.isStale()) {
                // A failed background refresh leaves the copy standing, and stale.
                async::Future<QList<Folder>> refresh = repository.refreshFromServer();
                async::spawn(async::finished(refresh), folderRepositoryTag);
            }
            Q_EMIT self->listed(local);
        }
        QCoro::Task<void> settled = LocalDatabase::settleWritesBeforeWatch();
        co_await std::move(settled);
        if (!self)
            co_return;
        // The copy may have changed during the waits, so it is read again; listeners can receive
        // the same list twice.
        Q_EMIT self->listed(self->m_repository.readLocal());
    } catch (...) {
        if (self)
            Q_EMIT self->failed(std::current_exception());
    }
}

FolderRepository::FolderRepository(
    ApiService &api, ListParseLedger &ledger, FolderLectureMoves &lectures, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_ledger(ledger)
    , m_lectures(lectures)
{
}

FolderWatch *FolderRepository::watchAll(QObject *parent)
{
    return new FolderWatch(*this, parent);
}

QList<Folder> FolderRepository::readLocal() const
{
    QList<Folder> list;
    // The order is that of the local row ids, not of sortOrder.
    for (const FolderEntity &row : folders(LocalDatabase::instance()).query().sortBy(&FolderEntity::id).findAll())
        list.append(Folder::fromEntity(row));
    return list;
}

bool FolderRepository::isStale() const
{
    // Without a recorded complete refresh the copy counts as stale, however many rows it has. The
    // monotonic clock keeps a change of the system time from affecting the age: 299 s gives false,
    // 301 s gives true.
    return !m_lastCompleteRefresh || time::clock().monotonic() - *m_lastCompleteRefresh > maxCopyAge;
}

async::Future<QList<Folder>> FolderRepository::refreshFromServer()
{
    return m_guard.single([this](const RefreshTicket &ticket) { return refreshBody(ticket); });
}

QCoro::Task<QList<Folder>> FolderRepository::refreshBody(RefreshTicket ticket)
{
    QCoro::Task<ParsedList<FolderRecord>> fetch = m_api.getFolders(m_ledger);
    const ParsedList<FolderRecord> read = co_await std::move(fetch);
    // An edit or reset during the fetch makes this answer outdated, so it is discarded.
    if (!m_guard.isCurrentTicket(ticket))
        co_return readLocal();
    QList<Folder> parsed;
    for (const FolderRecord &record : read.items)
        parsed.append(Folder { record });

    db::Database &database = LocalDatabase::instance();
    const auto rows = folders(database);
    // Example: the copy holds A, B and C, and the answer has A and B plus one dropped item. Only A
    // and B are replaced and C stays. Had nothing been dropped, C would go too, and a complete
    // empty answer empties the copy.
    const bool complete = read.dropped == 0;
    const bool written = database.writeTxn([&](db::WriteTxn &txn) {
        if (!m_guard.isCurrentTicket(ticket))
            return false;
        // A partly unreadable answer never removes a folder the device cannot confirm.
        if (complete) {
            rows.clear(txn);
        } else if (!parsed.isEmpty()) {
            // The fresh rows carry no database id, so the old rows of the same folders are removed
            // first rather than left beside them.
            QStringList ids;
            for (const Folder &folder : parsed)
                ids.append(folder.id);
            rows.query().where(FolderQueries::serverIdAnyOf(ids)).removeAll(txn);
        }
        std::vector<FolderEntity> fresh;
        for (const Folder &folder : parsed)
            fresh.push_back(folder.toEntity());
        rows.putAll(txn, fresh);
        return true;
    });
    // Checked again before the time is recorded, since recording it after a reset would mark as
    // fresh a copy that was just declared stale.
    if (!written || !m_guard.isCurrentTicket(ticket))
        co_return readLocal();
    // A partial answer leaves the previous time as it was, so it does not extend the copy's
    // freshness.
    if (complete)
        m_lastCompleteRefresh = time::clock().monotonic();
    co_return parsed;
}

QCoro::Task<void> FolderRepository::forceRefresh()
{
    // The reset comes first, so if the refresh fails the copy remains stale and a later watch
    // tries again.
    resetCache();
    try {
        async::Future<QList<Folder>> refresh = refreshFromServer();
        co_await refresh;
    } catch (const std::exception &error) {
        log::write(folderRepositoryTag + QStringLiteral("폴더 목록 새로 고침 실패: ") + describe(error));
    }
}

void FolderRepository::resetCache()
{
    // The rows stay. Clearing the time makes the copy stale, and resetting the guard keeps a
    // running refresh from setting the time again.
    m_lastCompleteRefresh.reset();
    m_guard.reset();
}

QCoro::Task<std::optional<Folder>> FolderRepository::create(QString name)
{
    QCoro::Task<std::optional<FolderRecord>> request = m_api.createFolder(name);
    const std::optional<FolderRecord> made = co_await std::move(request);
    // A refresh that began before the folder was made may lack it, so a new one is started.
    m_guard.reset();
    try {
        async::Future<QList<Folder>> refresh = refreshFromServer();
        co_await refresh;
    } catch (const std::exception &error) {
        log::write(folderRepositoryTag + QStringLiteral("폴더 만든 뒤 목록 새로 고침 실패: ") + describe(error));
    }
    // The result comes from the create request, so a failed list refresh does not hide the new
    // folder. Without a record the list has still been refreshed.
    if (!made)
        co_return std::nullopt;
    co_return Folder { *made };
}

QCoro::Task<void> FolderRepository::rename(QString folderId, QString newName, QString baseUpdatedAt)
{
    QCoro::Task<std::optional<QString>> request = m_api.updateFolder(folderId, newName, baseUpdatedAt);
    const std::optional<QString> updatedAt = co_await std::move(request);
    // A refresh that began before the rename must not write the old name back.
    m_guard.reset();
    try {
        db::Database &database = LocalDatabase::instance();
        const auto rows = folders(database);
        database.writeTxn([&](db::WriteTxn &txn) {
            std::vector<FolderEntity> renamed = rows.query().where(FolderQueries::serverIdEqualTo(folderId)).findAll();
            for (FolderEntity &row : renamed) {
                // The request gets the name as typed, while the copy stores it trimmed: " Math "
                // becomes "Math". The rows found keep their database ids, so they are updated in
                // place.
                row.name = newName.trimmed();
                row.updatedAt = updatedAt;
            }
            rows.putAll(txn, renamed);
        });
    } catch (const std::exception &error) {
        log::write(folderRepositoryTag + QStringLiteral("이름 변경 후 사본 갱신 실패(다음 조회가 맞춘다): ")
            + describe(error));
    }
}

QCoro::Task<void> FolderRepository::deleteFolder(QString folderId)
{
    QCoro::Task<void> request = m_api.deleteFolder(folderId);
    co_await std::move(request);
    // A refresh from before the deletion must not bring the folder back.
    m_guard.reset();
    std::optional<QString> defaultFolderId;
    try {
        const std::optional<FolderEntity> fallback = folders(LocalDatabase::instance())
                                                         .query()
                                                         .where(FolderQueries::isDefaultEqualTo(true))
                                                         .sortBy(&FolderEntity::id)
                                                         .findFirst();
        if (fallback)
            defaultFolderId = fallback->serverId.value();
    } catch (const std::exception &) {
        // Without a known default folder the lecture cache asks the server instead.
    }
    // The folder row is removed in the same transaction as the lecture moves, so a failure undoes
    // both. If the default folder is the deleted one, both ids are equal and the lectures are
    // synced instead of moved.
    QCoro::Task<bool> move = m_lectures.moveLecturesOfDeletedFolder(defaultFolderId, folderId,
        [folderId](db::WriteTxn &txn) { removeRowsOf(folders(LocalDatabase::instance()), txn, folderId); });
    const bool moved = co_await std::move(move);
    // After a failed transaction the deleted folder's row is still in the copy, and only a new
    // list from the server can take it out.
    if (!moved)
        co_await forceRefresh();
}

void FolderRepository::dropLocalCopy(QString folderId)
{
    // No request is sent here. The reset keeps a running refresh from writing the removed row
    // back.
    m_guard.reset();
    try {
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) { removeRowsOf(folders(database), txn, folderId); });
    } catch (const std::exception &error) {
        log::write(folderRepositoryTag + QStringLiteral("없는 폴더의 사본 지우기 실패(다음 조회가 맞춘다): ")
            + describe(error));
    }
}

const state::ServiceProvider<FolderRepository> folderRepositoryProvider { QStringLiteral("folderRepository"),
    state::Lifetime::KeepAlive, requireInstalled<FolderRepository>("the folder repository") };

} // namespace tavoni
