/*
 * Asks the user for a path and then writes the finished bytes there, in that order, so no file is
 * touched before a path is known.
 */
#include "app/views/detail/export/export_save.h"

#include "app/core/message_error.h"
#include "app/services/export/export_file_name.h"
#include "app/widgets/file_saver.h"
#include "platform/paths/private_files.h"

#include <optional>

namespace tavoni {

QCoro::Task<bool> saveExportFile(FileSaver &saver, QString fileName, QString extension, QByteArray bytes)
{
    QCoro::Task<std::optional<QString>> asking = saver.pickSavePath(exportSaveName(fileName, extension), extension);
    const std::optional<QString> path = co_await std::move(asking);
    if (!path)
        co_return false;
    QString error;
    // The write reports failure through its return value. Throwing passes it on to sayingFailure()
    // in the picker, which logs it and shows a message.
    if (!paths::writeFileAtomically(*path, bytes, &error))
        throw MessageError(QStringLiteral("내보내기 파일을 쓰지 못함: ") + error);
    co_return true;
}

} // namespace tavoni
