#pragma once

#include "app/core/message_error.h"

#include <QString>

namespace tavoni {

/// A stored recording path that names a place outside this device's recordings folder, or one that changed while
/// it was checked. The message is a Korean sentence.
class LegacyRecordingPathError : public MessageError
{
public:
    using MessageError::MessageError;
};

/// The path to use on this device for a recording path stored by an older installation. That installation stored
/// absolute paths under a folder layout of its own; they are rebased onto `documentsRoot` when they lead into its
/// "recordings" folder and refused (LegacyRecordingPathError) when a segment, a link or the file itself would lead
/// anywhere else. Any other path, relative ones included, is answered unchanged. A file-system failure other than a
/// missing file throws std::system_error.
QString resolveLegacyRecordingPath(const QString &storedPath, const QString &documentsRoot);

} // namespace tavoni
