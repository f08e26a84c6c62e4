/*
 * Hands the trash screen's restore and permanent delete to the lecture repository and returns the
 * repository's own task, so its failures travel through unchanged.
 */
#include "app/services/library/trash_notifier.h"

#include "app/services/library/lecture_repository.h"

namespace tavoni {

TrashNotifier::TrashNotifier(LectureRepository &lectures)
    : m_lectures(lectures)
{
}

QCoro::Task<void> TrashNotifier::restore(QString lectureId)
{
    return m_lectures.restoreFromTrash(std::move(lectureId));
}

QCoro::Task<void> TrashNotifier::deletePermanently(QString lectureId)
{
    return m_lectures.purgeFromTrash(std::move(lectureId));
}

} // namespace tavoni
