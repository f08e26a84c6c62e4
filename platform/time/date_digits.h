#pragma once

#include <QString>

#include <cstdint>

namespace tavoni::time {

/// The value's digits, zero-padded to at least `width`, after a minus sign when negative ("-0042" for -42 and 4).
inline QString zeroPadded(std::int64_t value, int width)
{
    const QString digits = QStringLiteral("%1").arg(value < 0 ? -value : value, width, 10, QLatin1Char('0'));
    return value < 0 ? u'-' + digits : digits;
}

} // namespace tavoni::time
