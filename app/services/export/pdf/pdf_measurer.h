#pragma once

#include "app/services/export/pdf/pdf_element.h"

#include <QString>

#include <stdexcept>

namespace tavoni::pdf {

/// The page geometry in points: A4, 12 mm margins on three sides and 14 mm at the bottom, two columns.
inline constexpr double kPageWidth = 595.2756;
inline constexpr double kPageHeight = 841.8898;
inline constexpr double kMarginSide = 34.0157;
inline constexpr double kMarginTop = 34.0157;
inline constexpr double kMarginBottom = 39.6850;
inline constexpr double kTextWidth = 527.2441;
inline constexpr double kColumnHeight = 768.1890;
inline constexpr double kGutter = 18;
inline constexpr double kColumnWidth = (kTextWidth - kGutter) / 2;

/// Heights of elements laid out at the column width.
class PdfMeasurer
{
public:
    virtual ~PdfMeasurer() = default;
    /// The element's height at the column width, unbounded below.
    virtual double height(const PdfElement &element) = 0;
};

/// The export cannot be made; `what()` is the message the user's failure line is built on.
class PdfExportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Not even one character of a text fits an empty column.
inline const char *const kNothingFitsMessage = "PDF 한 글자도 빈 칸에 들어가지 않습니다";

} // namespace tavoni::pdf
