/*
 * Opens the text dialog with the wording for the lecture's kind, starts it on a title derived from
 * the given file name, and returns the answer as it came.
 */
#include "app/views/dashboard/cards/lecture_title_dialog.h"

#include "app/views/dashboard/new/upload_file_names.h"
#include "app/widgets/screen_dialogs.h"

namespace tavoni {

QCoro::Task<std::optional<QString>> showLectureTitleDialog(
    ScreenDialogs &dialogs, QString fileName, LectureKindLabels labels)
{
    QCoro::Task<std::optional<QString>> answer = dialogs.textInput(TextInputRequest { labels.titleDialogTitle(),
        labels.titleDialogHint(), QStringLiteral("업로드 시작"), titleFromFileName(fileName), std::nullopt });
    co_return co_await std::move(answer);
}

} // namespace tavoni
