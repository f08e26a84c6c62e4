#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace tavoni {

/// The system's file-save dialog of one screen, so that an export places its file the same over the desktop's
/// dialog and over a script in tests.
class FileSaver
{
public:
    virtual ~FileSaver() = default;

    /// Asks where to save a file proposed as `suggestedName` (with its extension) of the one type `extension`
    /// (without the dot); the chosen local path, or none when cancelled or when the screen is gone.
    virtual QCoro::Task<std::optional<QString>> pickSavePath(QString suggestedName, QString extension) = 0;
};

} // namespace tavoni
