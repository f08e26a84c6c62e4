#pragma once

#include "app/models/lecture.h"

#include <QList>

namespace tavoni::LectureActions {

// Which actions a lecture card allows; every menu, header and guard asks here.

/// Anything but the sample lecture.
bool canManage(const QString &lectureId);
/// A manageable lecture whose card comes from the server: a local upload job has no title or folder to change yet.
bool canEditServerMeta(const Lecture &lecture);
/// A server card that is finished ("completed" or "failed").
bool canTrash(const Lecture &lecture);
/// Exactly one selected lecture whose title can change.
bool canRenameSelection(const QList<Lecture> &selection);

} // namespace tavoni::LectureActions
