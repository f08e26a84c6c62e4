#pragma once

#include <QString>

namespace tavoni {

/// The built-in sample lecture's server id, also the name of its results folder.
inline const QString kSampleLectureId = QStringLiteral("sample_lecture");

/// True for the sample lecture, which stays on the device: never managed, sent or reported.
inline bool isSampleLectureId(const QString &lectureId)
{
    return lectureId == kSampleLectureId;
}

} // namespace tavoni
