#pragma once

#include "platform/time/instant.h"

#include <QString>
#include <QtGlobal>

namespace tavoni {

/// The date sections of the newest-first lecture list, in display order.
enum class LectureDateGroupKind { today, yesterday, thisWeek, lastWeek, month };

/// The section a lecture's time falls into; year and month are set for `month` only (0 otherwise).
struct LectureDateGroup
{
    LectureDateGroupKind kind = LectureDateGroupKind::today;
    int year = 0;
    int month = 0;

    friend bool operator==(const LectureDateGroup &, const LectureDateGroup &) = default;
};

size_t qHash(const LectureDateGroup &group, size_t seed = 0) noexcept;

// Every rule here counts days on the local calendar (weeks from Monday), never in spans of 24 hours, so a day with a
// clock change is still one day.

/// The section of `at` against `now`; a time after today counts as today.
LectureDateGroup lectureDateGroup(time::Instant at, time::Instant now);

/// `lectureDateGroup` for many times against one `now`. The day and week boundaries are found once, and a month's
/// once for each run of times within it, so grouping a list newest first reads the zone a few times per year of
/// lectures instead of once per lecture.
class LectureDateGrouper
{
public:
    explicit LectureDateGrouper(time::Instant now);

    LectureDateGroup groupOf(time::Instant at);
    /// The local year of `now`.
    int year() const { return m_year; }

private:
    int m_year = 0;
    time::Instant m_today;
    time::Instant m_yesterday;
    time::Instant m_thisWeek;
    time::Instant m_lastWeek;
    /// The month last looked up: its first instant, the next month's, and its group.
    time::Instant m_monthStart;
    time::Instant m_monthEnd;
    LectureDateGroup m_month;
};

/// "오늘", "어제", "이번 주", "지난주", "3월" in this year, else "2025년 12월".
QString lectureDateGroupLabel(const LectureDateGroup &group, time::Instant now);
/// A card's date: "09:05" today and yesterday, "화 09:05" this and last week, else "3.7" in this year or "25.12.31".
QString lectureShortDate(time::Instant at, time::Instant now);
/// The same for a time already grouped against a now in the local year `year`.
QString lectureShortDate(time::Instant at, const LectureDateGroup &group, int year);
/// The start of the local calendar day after the one of `now`.
time::Instant nextLocalMidnight(time::Instant now);

} // namespace tavoni
