#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tavoni {

/// How much larger or smaller reading content is shown, on top of the system's own text scaling. Seven steps,
/// 5 points apart below 100 % and 10 above.
enum class ReadingScale { p80, p85, p90, p95, p100, p110, p120 };

/// Every step, smallest first.
inline constexpr std::array<ReadingScale, 7> readingScales { ReadingScale::p80, ReadingScale::p85, ReadingScale::p90,
    ReadingScale::p95, ReadingScale::p100, ReadingScale::p110, ReadingScale::p120 };

/// The factor the reading roles' sizes are multiplied by.
double readingScaleFactor(ReadingScale scale);
/// "기본" for p100, else the percentage without a space ("85%").
QString readingScaleLabel(ReadingScale scale);
/// The member's name ("p85"), as stored.
QString readingScaleName(ReadingScale scale);
/// The step stored as `text`: a member's name, or one of the names earlier versions stored ("small", "normal",
/// "large", "extraLarge"); none for anything else, including other cases.
std::optional<ReadingScale> readingScaleFromStored(const std::optional<QString> &text);

/// Whether the reading column is capped to a readable width or spans the window.
enum class ReadingWidthMode { readable, wide };

/// The member's name ("readable", "wide"), as stored.
QString readingWidthModeName(ReadingWidthMode mode);
/// The mode stored as `text`, matched exactly; none for anything else.
std::optional<ReadingWidthMode> readingWidthModeFromStored(const std::optional<QString> &text);

} // namespace tavoni
