#pragma once

#include "platform/time/instant.h"

#include <QString>

#include <chrono>

namespace tavoni::formatters {

// The fixed texts of times and durations. Points in time are shown in the device's local zone.

/// Playback position: minutes (not wrapped at 60) and seconds, both two digits; 3725.4 → "62:05".
QString timestamp(double seconds);
/// "01:05" under an hour, "1:02:05" from an hour on.
QString duration(qint64 seconds);
/// "0분", "1시간", "1시간 30분".
QString durationText(qint64 seconds);
/// "2026.03.07".
QString date(time::Instant at);
/// "26.03.07".
QString shortDate(time::Instant at);
/// "09:05", 24-hour.
QString time(time::Instant at);
/// The default title of a new recording: "녹음 26.03.07 09:05".
QString recordingTitle(time::Instant at);
/// "오늘", "어제", else "3월 7일" in this year or "2025년 3월 7일"; days are counted on the local calendar
/// against the process clock's today.
QString relativeDay(time::Instant at);
/// Empty under a minute, else "약 N분 뒤 자동 재개" with the minutes rounded up (hours from 60 minutes on).
QString retryWait(std::chrono::microseconds wait);

} // namespace tavoni::formatters
