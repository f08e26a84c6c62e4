/*
 * Decides which actions a lecture allows. `canTrash` and `canRenameSelection` build on
 * `canEditServerMeta`, which builds on `canManage`, so a stricter lower rule tightens the ones
 * above it.
 */
#include "app/models/lecture_actions.h"

#include "app/models/sample_lecture_id.h"

namespace tavoni::LectureActions {

bool canManage(const QString &lectureId)
{
    return !isSampleLectureId(lectureId);
}

bool canEditServerMeta(const Lecture &lecture)
{
    return canManage(lecture.id) && lecture.origin == LectureCardOrigin::server;
}

bool canTrash(const Lecture &lecture)
{
    return canEditServerMeta(lecture)
        && (lecture.status == QLatin1String("completed") || lecture.status == QLatin1String("failed"));
}

bool canRenameSelection(const QList<Lecture> &selection)
{
    // The size test comes first because `first()` needs a list that is not empty.
    return selection.size() == 1 && canEditServerMeta(selection.first());
}

} // namespace tavoni::LectureActions
