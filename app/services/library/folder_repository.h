#pragma once

#include "app/services/library/folder.h"
#include "app/services/session/refresh_guard.h"
#include "platform/async/future.h"
#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

namespace tavoni {

class ApiService;
class FolderLectureMoves;
class ListParseLedger;
class FolderRepository;

/// One listen of the folder list: every change of the local copy, the first list (fetched when the copy is empty,
/// refreshed in the background when it is stale) and the list again once pending writes have settled. Deleting it
/// stops listening.
class FolderWatch : public QObject
{
    Q_OBJECT

public:
    /// Begins the listen; connect first.
    void start();

Q_SIGNALS:
    void listed(const QList<tavoni::Folder> &folders);
    /// A local read or the first fetch failed; later local changes still list.
    void failed(std::exception_ptr error);

private:
    friend class FolderRepository;
    explicit FolderWatch(FolderRepository &repository, QObject *parent);
    void emitLocal();
    static QCoro::Task<void> begin(QPointer<FolderWatch> self);

    FolderRepository &m_repository;
};

/// The account's folders: the server owns them, the device keeps a copy that the sidebar, the pickers and the
/// chat scopes show at once and offline. The copy is refreshed when missing or older than five minutes, and each
/// change (create, rename, delete) is followed on the copy at once. One object for the run.
class FolderRepository final : public QObject
{
    Q_OBJECT

public:
    FolderRepository(ApiService &api, ListParseLedger &ledger, FolderLectureMoves &lectures, QObject *parent = nullptr);

    /// A new listen of the folder list, owned by `parent`.
    FolderWatch *watchAll(QObject *parent);
    /// The folders after a refresh from the server; joins a refresh under way. A refresh that lost its ticket (a
    /// change, a reset or an account switch came meanwhile) writes nothing and answers the local copy.
    async::Future<QList<Folder>> refreshFromServer();
    /// Forgets the last refresh and refreshes; never fails.
    QCoro::Task<void> forceRefresh();
    /// Forgets the last refresh; a refresh under way writes nothing more and is not joined.
    void resetCache();

    /// The new folder, or none when the server's answer does not read as one. A server failure changes nothing.
    QCoro::Task<std::optional<Folder>> create(QString name);
    /// Renames on the server against `baseUpdatedAt`, then on the copy; a failed local write is repaired by the
    /// next refresh.
    QCoro::Task<void> rename(QString folderId, QString newName, QString baseUpdatedAt);
    /// Deletes on the server, then drops the copy and moves its cached lectures into the default folder.
    QCoro::Task<void> deleteFolder(QString folderId);
    /// Removes the copy of a folder the server no longer has.
    void dropLocalCopy(QString folderId);

    /// The local copy in stored order; throws when the database cannot be read.
    QList<Folder> readLocal() const;
    /// Whether the copy is due a refresh: never completely refreshed in this run, or more than 300 s ago on the
    /// monotonic clock.
    bool isStale() const;

private:
    QCoro::Task<QList<Folder>> refreshBody(RefreshTicket ticket);

    ApiService &m_api;
    ListParseLedger &m_ledger;
    FolderLectureMoves &m_lectures;
    CacheRefreshGuard<QList<Folder>> m_guard;
    std::optional<time::Micros> m_lastCompleteRefresh;
};

/// The run's folder repository; the composition root installs it.
extern const state::ServiceProvider<FolderRepository> folderRepositoryProvider;

} // namespace tavoni
