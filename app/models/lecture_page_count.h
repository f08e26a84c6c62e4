#pragma once

#include <QtGlobal>

#include <cmath>
#include <optional>

namespace tavoni {

/// The most pages a lecture's book can have, well above what an upload may bring. A count outside 0 to this from
/// the server or a stored row reads as absent: layouts, page tables and typed jumps are sized to it.
inline constexpr qint64 maxLecturePageCount = 10000;

/// The count when a book can have it, else none.
inline std::optional<qint64> lecturePageCountInRange(std::optional<qint64> count)
{
    if (!count || *count < 0 || *count > maxLecturePageCount)
        return std::nullopt;
    return count;
}

/// A count given as a number of any size, truncated; none when out of range or not finite.
inline std::optional<qint64> lecturePageCountInRange(double count)
{
    const double pages = std::trunc(count);
    if (!(pages >= 0.0 && pages <= double(maxLecturePageCount)))
        return std::nullopt;
    return qint64(pages);
}

} // namespace tavoni
