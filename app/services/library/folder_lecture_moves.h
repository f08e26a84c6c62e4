#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

namespace db {
class WriteTxn;
}

/// The lecture cache's part in deleting a folder on the server.
class FolderLectureMoves
{
public:
    virtual ~FolderLectureMoves() = default;
    /// Runs `localStep` and moves the cached lectures of the deleted folder to `targetFolderId`, in one write
    /// transaction; without a usable target (none, or the deleted folder itself) it asks for a lecture sync instead.
    /// False when the transaction failed (a lecture sync is asked for then too).
    virtual QCoro::Task<bool> moveLecturesOfDeletedFolder(
        std::optional<QString> targetFolderId, QString deletedFolderId, std::function<void(db::WriteTxn &)> localStep)
        = 0;
};

/// The move over the cached lecture rows of the local database, for as long as the lecture cache has no move of
/// its own. `resetLectureRefresh` keeps a lecture refresh already running from writing the old folders back;
/// `syncAfterServerChange` makes the next lecture check ask the server.
class CachedLectureFolderMoves final : public FolderLectureMoves
{
public:
    CachedLectureFolderMoves(std::function<void()> resetLectureRefresh, std::function<void()> syncAfterServerChange);

    QCoro::Task<bool> moveLecturesOfDeletedFolder(std::optional<QString> targetFolderId, QString deletedFolderId,
        std::function<void(db::WriteTxn &)> localStep) override;

private:
    std::function<void()> m_resetLectureRefresh;
    std::function<void()> m_syncAfterServerChange;
};

} // namespace tavoni
