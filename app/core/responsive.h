#pragma once

namespace tavoni {

/// Where the narrow layouts end: a window, screen or body at least this many logical pixels wide gets the wide one.
inline constexpr double wideLayoutMinWidth = 600.0;

/// The one width test for the narrow layouts.
constexpr bool isTablet(double width)
{
    return width >= wideLayoutMinWidth;
}

} // namespace tavoni
