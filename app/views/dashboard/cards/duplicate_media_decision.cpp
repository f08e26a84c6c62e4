/*
 * Prepares and asks the question shown when an uploaded file already has a lecture. The lookups
 * turn ids into folder names from the loaded lists, the comparison decides whether the chosen
 * folder was missed, and the body text is worded from that result before the dialog opens with it.
 * Everything but the dialog is plain computation on its arguments and needs no screen.
 */
#include "app/views/dashboard/cards/duplicate_media_decision.h"

#include "app/widgets/screen_dialogs.h"

namespace tavoni {

namespace {

const QString closeKey = QStringLiteral("close");
const QString reprocessKey = QStringLiteral("reprocess");
const QString openExistingKey = QStringLiteral("openExisting");

} // namespace

std::optional<QString> folderIdOfLecture(const QList<Lecture> &lectures, const QString &lectureId)
{
    for (const Lecture &lecture : lectures) {
        if (lecture.id != lectureId)
            continue;
        // An empty folder id counts as no folder, so the caller's comparison sees one form of
        // "none" instead of two.
        if (!lecture.folderId || lecture.folderId->isEmpty())
            return std::nullopt;
        return lecture.folderId;
    }
    return std::nullopt;
}

std::optional<QString> folderNameById(const QList<Folder> &folders, const std::optional<QString> &folderId)
{
    if (!folderId || folderId->isEmpty())
        return std::nullopt;
    for (const Folder &folder : folders) {
        if (folder.id != *folderId)
            continue;
        if (folder.name.trimmed().isEmpty())
            return std::nullopt;
        return folder.name;
    }
    return std::nullopt;
}

DuplicateFolders duplicateFoldersOf(const QList<Lecture> &lectures, const QList<Folder> &folders,
    const QString &existingTaskId, const std::optional<QString> &chosenFolderId)
{
    const std::optional<QString> existing = folderIdOfLecture(lectures, existingTaskId);
    const bool chosen = chosenFolderId && !chosenFolderId->isEmpty();
    // The comparison is by id, not by name: chosen "f2" against existing "f1" or none gives true,
    // chosen "f1" against "f1" gives false, and an empty choice gives false whatever the existing
    // folder is.
    return { folderNameById(folders, existing), folderNameById(folders, chosenFolderId),
        chosen && chosenFolderId != existing };
}

QString duplicateLectureDialogBody(const DuplicateFolders &folders)
{
    QString body;
    if (folders.existingFolderName && !folders.existingFolderName->trimmed().isEmpty())
        body = QStringLiteral("같은 파일로 만든 기존 강의가 「") + *folders.existingFolderName
            + QStringLiteral("」에 있어요.");
    else
        body = QStringLiteral("같은 파일로 만든 기존 강의가 있어요.");
    if (folders.chosenDiffers) {
        // The folders can differ without a known name, for example while the folder list is not
        // loaded; the sentence then leaves the name out.
        if (folders.chosenFolderName)
            body += QStringLiteral(" 방금 고른 「") + *folders.chosenFolderName
                + QStringLiteral("」에는 넣지 않았어요.");
        else
            body += QStringLiteral(" 방금 고른 폴더에는 넣지 않았어요.");
    }
    return body + QStringLiteral(" 기존 결과를 열거나 새 강의로 다시 정리할 수 있어요.");
}

QCoro::Task<std::optional<DuplicateMediaDecision>> askDuplicateMediaDecision(ScreenDialogs &dialogs, QString body)
{
    QCoro::Task<std::optional<QString>> asked = dialogs.alert(QStringLiteral("이미 올린 강의예요"), body,
        {
            AlertButton { closeKey, QStringLiteral("닫기"), false },
            AlertButton { reprocessKey, QStringLiteral("새로 정리"), false },
            AlertButton { openExistingKey, QStringLiteral("기존 결과 보기"), true },
        });
    const std::optional<QString> pressed = co_await std::move(asked);
    // An empty answer and the close key match neither comparison, so both end as no decision.
    if (pressed == openExistingKey)
        co_return DuplicateMediaDecision::openExisting;
    if (pressed == reprocessKey)
        co_return DuplicateMediaDecision::reprocess;
    co_return std::nullopt;
}

} // namespace tavoni
