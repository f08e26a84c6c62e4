/*
 * Formats a byte count as KB or MB text, with integer arithmetic below one mebibyte and rounded
 * doubles from there.
 */
#include "app/views/books/intake/book_size_text.h"

#include <cmath>

namespace tavoni {

namespace {

constexpr std::int64_t kibibyte = 1024;
constexpr std::int64_t mebibyte = 1024 * 1024;

} // namespace

QString bookSizeText(std::int64_t bytes)
{
    // Adding 1023 before dividing rounds up: 1025 bytes give 2048 / 1024, so "2 KB".
    if (bytes < mebibyte)
        return QString::number((bytes + kibibyte - 1) / kibibyte) + QStringLiteral(" KB");
    const double megabytes = double(bytes) / double(mebibyte);
    if (megabytes >= 10)
        return QString::number(std::int64_t(std::round(megabytes))) + QStringLiteral(" MB");
    return QString::number(std::round(megabytes * 10) / 10, 'f', 1) + QStringLiteral(" MB");
}

} // namespace tavoni
