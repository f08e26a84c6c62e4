#pragma once

#include <QString>

namespace tavoni {

/// The built-in sample lecture every account starts with.
class SampleLectureService
{
public:
    /// Files the sample into the folder unless it already sits in one; true when it was filed now. Never fails: a
    /// failure is logged and answers false, and the next folder list tries again.
    static bool attachToDefaultFolder(const QString &folderId);
};

} // namespace tavoni
