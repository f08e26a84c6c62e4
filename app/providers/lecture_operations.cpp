#include "app/providers/lecture_operations.h"

#include "app/services/library/lecture_repository.h"
#include "app/services/upload/upload_services.h"

namespace tavoni {

QCoro::Task<void> deleteLectureTask(LectureRepository &lectures, UploadServices &uploads, QString lectureId)
{
    QCoro::Task<void> trash = lectures.moveToTrash(lectureId);
    co_await std::move(trash);
    QCoro::Task<void> discard = uploads.discardByServerTaskId(lectureId);
    co_await std::move(discard);
}

QCoro::Task<void> assignLectureFolder(LectureRepository &lectures, QString lectureId, std::optional<QString> folderId)
{
    return lectures.assignFolder(std::move(lectureId), std::move(folderId));
}

QCoro::Task<void> renameLectureTask(LectureRepository &lectures, QString lectureId, QString title)
{
    return lectures.rename(std::move(lectureId), std::move(title));
}

} // namespace tavoni
