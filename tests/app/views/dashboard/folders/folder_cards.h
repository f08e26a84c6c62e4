#pragma once

#include "app/models/lecture.h"
#include "app/services/library/folder.h"

#include <cstdint>

namespace tavoni::test {

// Folders and lecture cards as the folder pickers order them: by id, and by the day a lecture was made.

inline constexpr std::int64_t day = 24 * 60 * 60;
inline constexpr std::int64_t today = 20000 * day;

inline Folder folder(const char *id, bool isDefault = false)
{
    Folder folder;
    folder.id = QString::fromUtf8(id);
    folder.name = folder.id;
    folder.isDefault = isDefault;
    return folder;
}

/// A card made at `createdSeconds`, filed in `folderId` (none when null).
inline Lecture lecture(const char *folderId, std::int64_t createdSeconds)
{
    Lecture lecture;
    lecture.id = QStringLiteral("l%1").arg(createdSeconds);
    if (folderId)
        lecture.folderId = QString::fromUtf8(folderId);
    lecture.createdAt = time::Instant::fromSeconds(createdSeconds);
    return lecture;
}

} // namespace tavoni::test
