#pragma once

namespace tavoni {

/// The one width test for the narrow layouts: a window at least 600 logical pixels wide gets the wide one.
constexpr bool isTablet(double width)
{
    return width >= 600.0;
}

} // namespace tavoni
