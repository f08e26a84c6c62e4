#pragma once

#include <QString>

#include <optional>

namespace tavoni {

/// What the recording screen keeps of one session of the host's recorder: the asset (whose id is also the host's
/// session id), the account it belongs to, the capture file and the upload job made for it.
struct RecordingScreenSession
{
    std::optional<QString> assetId;
    std::optional<QString> owner;
    std::optional<QString> filePath;
    std::optional<QString> mediaJobId;
};

} // namespace tavoni
