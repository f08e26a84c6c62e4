#include "app/views/dashboard/new/media_file_pick.h"

#include "app/shell/error_presenter.h"
#include "app/views/dashboard/new/upload_file_names.h"
#include "app/widgets/screen_dialogs.h"

namespace tavoni {

QCoro::Task<std::optional<PickedFile>> pickMediaFile(DashboardScope scope, QString dialogTitle, bool localOnly)
{
    if (!scope.mounted() || !scope.files)
        co_return std::nullopt;
    QCoro::Task<std::optional<PickedFile>> picking = scope.files->pickFile(dialogTitle, mediaUploadExtensions());
    std::optional<PickedFile> picked = co_await std::move(picking);
    if (!picked || !scope.mounted() || (localOnly && picked->path.isEmpty()))
        co_return std::nullopt;
    if (!isSupportedMediaFileName(picked->name)) {
        // The snack bar host has no plain kind; a refused file is told like any other failure.
        ErrorPresenter::show(scope.dialogs->context(), unsupportedMediaFileMessage);
        co_return std::nullopt;
    }
    co_return picked;
}

} // namespace tavoni
