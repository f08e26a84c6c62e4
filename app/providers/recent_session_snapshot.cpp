/*
 * Gives out a recorded session once, its age measured on the monotonic clock so that wall-clock
 * changes do not matter.
 */
#include "app/providers/recent_session_snapshot.h"

#include "platform/time/clock.h"

namespace tavoni {

void RecentSessionSnapshot::record(QByteArray sessionJson)
{
    m_json = std::move(sessionJson);
    m_recordedAt = time::clock().monotonic();
    m_consumed = false;
}

std::optional<QByteArray> RecentSessionSnapshot::takeForResurrection()
{
    // An age of exactly 15 seconds still passes.
    if (m_consumed || !m_recordedAt || time::clock().monotonic() - *m_recordedAt > usableFor)
        return std::nullopt;
    m_consumed = true;
    return m_json;
}

void RecentSessionSnapshot::forget()
{
    m_json.clear();
    m_recordedAt.reset();
    m_consumed = true;
}

} // namespace tavoni
