/*
 * Decides whether a value fetched from the server may replace a lecture's ticks, from a tick clock
 * and counts of unsettled saves. Each toggleStarted needs one toggleSettled with the same epoch,
 * or that epoch stays blocked.
 */
#include "app/services/library/study_check_local_edits.h"

namespace tavoni {

void StudyCheckLocalEdits::toggleStarted(const QString &lectureId, qint64 epoch)
{
    ++m_toggleClock;
    m_lastToggleAt.insert(lectureId, m_toggleClock);
    ++m_unqueued[lectureId][epoch];
}

void StudyCheckLocalEdits::toggleSettled(const QString &lectureId, qint64 epoch)
{
    const auto lecture = m_unqueued.find(lectureId);
    if (lecture == m_unqueued.end())
        return;
    const auto count = lecture->find(epoch);
    if (count == lecture->end())
        return;
    if (--*count <= 0)
        lecture->erase(count);
    if (lecture->isEmpty())
        m_unqueued.erase(lecture);
}

bool StudyCheckLocalEdits::allowsServerSnapshot(
    const QString &lectureId, qint64 fetchClock, bool queued, std::optional<qint64> epoch) const
{
    if (queued)
        return false;
    // Equality passes: after a tick at clock 5, a fetch begun at 5 is allowed and one begun at 4
    // is refused.
    if (fetchClock < m_lastToggleAt.value(lectureId, 0))
        return false;
    const auto lecture = m_unqueued.constFind(lectureId);
    if (lecture == m_unqueued.cend())
        return true;
    if (!epoch)
        return lecture->isEmpty();
    return lecture->value(*epoch, 0) == 0;
}

} // namespace tavoni
