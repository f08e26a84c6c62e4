/*
 * Turns a style into what Qt draws with, and derives changed copies of it. The with-methods leave
 * the style they are called on untouched, so they can be chained.
 */
#include "app/theme/text_style.h"

#include "app/theme/palette.h"

#include <cmath>

namespace tavoni {

QColor TextStyle::qmlColor() const
{
    return color.value_or(palette::color(palette::textPrimary));
}

// Rounds a fractional size: 15.4 gives 15 pixels, 15.5 gives 16. The floor of 1 is needed because
// QFont refuses a pixel size of zero or less.
QFont TextStyle::font() const
{
    QFont font(family);
    // Qt Quick lays text out in whole pixels; the nearest one keeps scaled sizes closest to the design.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(weight));
    font.setUnderline(decoration == TextDecoration::underline);
    font.setStrikeOut(decoration == TextDecoration::lineThrough);
    return font;
}

TextStyle TextStyle::withSize(double value) const
{
    TextStyle copy = *this;
    copy.size = value;
    return copy;
}

TextStyle TextStyle::withWeight(int value) const
{
    TextStyle copy = *this;
    copy.weight = value;
    return copy;
}

TextStyle TextStyle::withHeight(std::optional<double> value) const
{
    TextStyle copy = *this;
    // No value clears the line height, so the font's own spacing holds again.
    copy.height = value;
    return copy;
}

TextStyle TextStyle::withColor(std::optional<QColor> value) const
{
    TextStyle copy = *this;
    copy.color = value;
    return copy;
}

} // namespace tavoni
