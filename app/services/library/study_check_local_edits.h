#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace tavoni {

/// Which study-check ticks of this run are still on their way into the offline edit queue, so that a server value
/// fetched before them never overwrites them. Lives in memory for the whole process. UI thread only.
class StudyCheckLocalEdits
{
public:
    /// Moves on by one at every tick that starts a save; a fetch reads it when it begins.
    qint64 toggleClock() const { return m_toggleClock; }

    /// A tick of `lectureId` under conflict epoch `epoch` starts its save.
    void toggleStarted(const QString &lectureId, qint64 epoch);
    /// That save has queued its request, or given up.
    void toggleSettled(const QString &lectureId, qint64 epoch);
    /// Whether a server value fetched at `fetchClock` may replace the lecture's device copy: never while a request
    /// is queued or a tick started after the fetch began; otherwise only while no save is on its way (of `epoch`
    /// when given, of any epoch without one).
    bool allowsServerSnapshot(
        const QString &lectureId, qint64 fetchClock, bool queued, std::optional<qint64> epoch) const;

private:
    qint64 m_toggleClock = 0;
    QHash<QString, qint64> m_lastToggleAt;
    /// Per lecture, per conflict epoch: saves started and not yet settled. No zero counts, no empty maps.
    QHash<QString, QHash<qint64, int>> m_unqueued;
};

} // namespace tavoni
