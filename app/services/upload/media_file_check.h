#pragma once

#include "app/services/upload/media_intake.h"

#include <QString>

#include <cstdint>

namespace tavoni {

/// What the check of a media file found, with the file's length (0 when it is missing).
struct MediaFileInspection
{
    MediaFileVerdict verdict = MediaFileVerdict::Missing;
    std::int64_t sizeBytes = 0;
};

/// Looks at a file before it may enter the upload queue: missing, empty, an MP4-family container whose writer never
/// finished it, or usable. Formats other than MP4 pass on existence and length alone.
MediaFileInspection inspectMediaFile(const QString &path);

/// True for a file whose top-level boxes begin an MP4 container ("ftyp") without ever reaching its index ("moov"):
/// a recorder that died before finishing leaves exactly that, and no player can read it. A file that cannot be read
/// answers false; the upload finds out on its own.
bool looksLikeUnfinalizedMp4(const QString &path);

/// The file's length when it is usable; otherwise throws UnusableMediaFileException with the verdict.
std::int64_t requireUsableMediaFile(const QString &path);

} // namespace tavoni
