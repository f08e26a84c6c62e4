#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace tavoni {

class LectureRepository;
class UploadServices;

// The lecture edits the screens call; a failure of the server reaches the caller unchanged.

/// Moves the lecture to the trash, then forgets the upload jobs that stood for it; when the server refuses the move
/// nothing on this device changes.
QCoro::Task<void> deleteLectureTask(LectureRepository &lectures, UploadServices &uploads, QString lectureId);
/// No folder takes the lecture out of its folder.
QCoro::Task<void> assignLectureFolder(LectureRepository &lectures, QString lectureId, std::optional<QString> folderId);
QCoro::Task<void> renameLectureTask(LectureRepository &lectures, QString lectureId, QString title);

} // namespace tavoni
