/*
 * Brings the cached lectures in line after their folder was deleted on the server. The transaction
 * only returns an outcome, and the matching callback runs after it has ended, so no callback runs
 * inside the write. An exception in the transaction asks for a sync and gives false.
 */
#include "app/services/library/folder_lecture_moves.h"

#include "app/data/lecture_entity.h"
#include "app/data/local_database.h"
#include "platform/log/log.h"

#include <exception>

namespace tavoni {

CachedLectureFolderMoves::CachedLectureFolderMoves(
    std::function<void()> resetLectureRefresh, std::function<void()> syncAfterServerChange)
    : m_resetLectureRefresh(std::move(resetLectureRefresh))
    , m_syncAfterServerChange(std::move(syncAfterServerChange))
{
}

QCoro::Task<bool> CachedLectureFolderMoves::moveLecturesOfDeletedFolder(
    std::optional<QString> targetFolderId, QString deletedFolderId, std::function<void(db::WriteTxn &)> localStep)
{
    enum class Outcome { nothing, moved, needsSync };
    Outcome outcome = Outcome::nothing;
    try {
        db::Database &database = LocalDatabase::instance();
        outcome = database.writeTxn([&](db::WriteTxn &txn) {
            localStep(txn);
            const auto lectures = database.collection<LectureEntity>();
            std::vector<LectureEntity> rows
                = lectures.query().where(LectureQueries::folderIdEqualTo(deletedFolderId)).findAll();
            if (rows.empty())
                return Outcome::nothing;
            // The caller's step has already run in this transaction; the lectures keep their old
            // folder id until the sync asked for below.
            if (!targetFolderId || targetFolderId->isEmpty() || *targetFolderId == deletedFolderId)
                return Outcome::needsSync;
            for (LectureEntity &row : rows)
                row.folderId = *targetFolderId;
            lectures.putAll(txn, rows);
            return Outcome::moved;
        });
    } catch (const std::exception &error) {
        log::write(QStringLiteral("[LectureRepository] 폴더 삭제 뒤 사본 갱신 실패(목록을 다시 받는다): ")
            + QString::fromUtf8(error.what()));
        m_syncAfterServerChange();
        co_return false;
    }
    if (outcome == Outcome::moved)
        m_resetLectureRefresh();
    else if (outcome == Outcome::needsSync)
        m_syncAfterServerChange();
    // True means the transaction went through, also when no lecture was moved or a sync was asked
    // for.
    co_return true;
}

} // namespace tavoni
