/*
 * Builds the fixed text styles through one helper that fills in the family, so the functions
 * differ only in size, weight, line height and colour.
 */
#include "app/theme/typography.h"

#include "app/theme/app_fonts.h"
#include "app/theme/palette.h"

namespace tavoni::typography {

namespace {

// A colour left out means primary text, while an explicit nullopt leaves the style without one, to
// inherit its surroundings'.
TextStyle style(double size, int weight, std::optional<double> height, std::optional<QRgb> color = palette::textPrimary)
{
    TextStyle made;
    made.family = AppFonts::textFamily();
    made.size = size;
    made.weight = weight;
    made.height = height;
    if (color)
        made.color = palette::color(*color);
    return made;
}

} // namespace

TextStyle bodyMedium()
{
    // A line comes out 14 × 1.5 = 21 px high in qmlLineHeight.
    return style(14, 400, 1.5);
}

TextStyle bodyLarge()
{
    return style(16, 400, 1.6);
}

TextStyle titleMedium()
{
    return style(18, 700, std::nullopt);
}

TextStyle cardTitle()
{
    return style(16, 700, 1.35);
}

TextStyle title()
{
    return style(20, 700, std::nullopt);
}

TextStyle label()
{
    return style(14, 600, std::nullopt);
}

TextStyle smallLabel()
{
    // The last nullopt is needed: without it the default colour would apply.
    return style(13, 500, std::nullopt, std::nullopt);
}

TextStyle caption()
{
    return style(12, 400, 1.4, palette::textSecondary);
}

TextStyle micro()
{
    return style(10, 400, std::nullopt, palette::textSecondary);
}

} // namespace tavoni::typography
