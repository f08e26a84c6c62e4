#pragma once

#include "app/data/lecture_entity.h"
#include "app/models/lecture.h"
#include "platform/time/instant.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace tavoni {

// The pure rules of the lecture list refresh: how a stored row and a server record become one row, which stored
// rows a complete list proves gone, and when the stored copy is old enough to ask the server again.

/// The stored row as the lists see it: a lecture of the server, no job-card fields.
Lecture lectureFromRow(const LectureEntity &row);
/// A new row (no database id) mirroring `lecture`; the device-only properties stay empty.
LectureEntity newRowFromLecture(const Lecture &lecture);

/// Whether an incoming progress snapshot may replace the current one: a higher epoch always wins, a lower never;
/// within an epoch a later (or equal) time wins, and an undated snapshot only replaces another undated one.
bool acceptsProgress(qint64 currentEpoch, std::optional<time::Instant> currentAt, qint64 incomingEpoch,
    std::optional<time::Instant> incomingAt);

/// The progress snapshot a merge keeps: all of the incoming one or all of the stored one, never a mix.
struct LectureProgressMerge
{
    LectureProgressMerge(const Lecture &incoming, const Lecture &stored);

    bool acceptsIncoming = false;
    QString status;
    double processProgress = 0;
    std::optional<time::Instant> delayNotifiedAt;
    std::optional<QString> failureMessage;
    std::optional<QString> failureAction;
    qint64 progressEpoch = 0;
    std::optional<time::Instant> lastProgressAt;
};

/// One row per parsed lecture, in the same order: the stored row of its id updated by the record (keeping its
/// database id and device-only properties), or a new row.
std::vector<LectureEntity> mergeWithLocal(
    const QList<Lecture> &parsed, const QHash<QString, LectureEntity> &storedByServerId);

/// The stored failed or canceled rows a complete list no longer contains; never the sample lecture, never a row
/// already deleted on this device.
std::vector<LectureEntity> staleTerminalRows(const std::vector<LectureEntity> &stored, const QSet<QString> &fetchedIds);

QList<Lecture> excludeArchived(const QList<Lecture> &lectures);

/// Whether the stored list is due. Ages are monotonic, so setting the wall clock back never stops refreshes.
bool shouldRefreshFromServer(
    bool force, std::optional<std::chrono::microseconds> lastRefreshAt, std::chrono::microseconds now);

/// Statuses of a lecture the server is still working on; a stored row in one of them makes the next check forced.
bool isInFlightStatus(const QString &status);

} // namespace tavoni
