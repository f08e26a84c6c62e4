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

} // namespace tavoni
