/*
 * Holds one lecture id for the run and signals when it changes.
 */
#include "app/providers/current_lecture_id.h"

namespace tavoni {

void CurrentLectureIdNotifier::set(const QString &lectureId)
{
    // Setting the same id again emits nothing, so bound views stay untouched.
    if (lectureId == m_lectureId)
        return;
    m_lectureId = lectureId;
    Q_EMIT lectureIdChanged();
}

const state::Provider<CurrentLectureIdNotifier> currentLectureIdProvider { QStringLiteral("currentLectureId"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new CurrentLectureIdNotifier; } };

} // namespace tavoni
