#pragma once

#include "app/models/lecture.h"
#include "app/services/library/folder.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

class ScreenDialogs;

/// What the user decided about a file the server already made a lecture from.
enum class DuplicateMediaDecision { openExisting, reprocess };

/// Where the existing lecture and the upload's chosen folder stand, as the duplicate dialog words it.
struct DuplicateFolders
{
    /// The name of the existing lecture's folder; none when unknown, unnamed or not loaded.
    std::optional<QString> existingFolderName;
    /// The name of the folder chosen when the file was taken in; none when unknown, unnamed or not loaded.
    std::optional<QString> chosenFolderName;
    /// A folder was chosen and it is not the existing lecture's: the new upload did not go where the user asked.
    bool chosenDiffers = false;

    friend bool operator==(const DuplicateFolders &, const DuplicateFolders &) = default;
};

/// The folder id of the first listed lecture with `lectureId`; none when it is not listed or has no folder.
std::optional<QString> folderIdOfLecture(const QList<Lecture> &lectures, const QString &lectureId);
/// The name of the listed folder with `folderId`; none for an empty id, an unlisted folder or a blank name.
std::optional<QString> folderNameById(const QList<Folder> &folders, const std::optional<QString> &folderId);

/// Reads the folders of the existing lecture `existingTaskId` and of `chosenFolderId` from the loaded lists (empty
/// while not loaded). An existing lecture that is not listed has no folder, so any chosen folder differs from it.
DuplicateFolders duplicateFoldersOf(const QList<Lecture> &lectures, const QList<Folder> &folders,
    const QString &existingTaskId, const std::optional<QString> &chosenFolderId);

/// The duplicate dialog's body: where the existing lecture is, that the chosen folder was not used when it
/// differs, and what the user can do.
QString duplicateLectureDialogBody(const DuplicateFolders &folders);

/// The plain dialog "이미 올린 강의예요" with "닫기", "새로 정리" and the emphasised "기존 결과 보기"; none when
/// closed or dismissed.
QCoro::Task<std::optional<DuplicateMediaDecision>> askDuplicateMediaDecision(ScreenDialogs &dialogs, QString body);

} // namespace tavoni
