#pragma once

namespace tavoni {

/// The zoom of the source pages: the range every gesture stays in, and the steps the keyboard moves along.
struct ZoomSteps
{
    static constexpr double minimum = 0.25;
    static constexpr double maximum = 5.0;

    /// The first step above `zoom` (by more than a thousandth), else the largest.
    static double stepIn(double zoom);
    /// The last step below `zoom` (by more than a thousandth), else the smallest.
    static double stepOut(double zoom);
    /// A double tap enlarges a page at rest and brings an enlarged one back.
    static double toggled(double zoom);
    static double clamped(double zoom);
};

} // namespace tavoni
