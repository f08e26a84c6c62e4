/*
 * Finds the neighbouring keyboard step in an ascending table and limits or toggles a zoom, without
 * keeping any state.
 */
#include "app/views/books/source/zoom_steps.h"

#include <algorithm>
#include <array>

namespace tavoni {

namespace {

constexpr std::array<double, 15> zoomStepValues { 0.25, 0.33, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 2.0, 2.5, 3.0,
    4.0, 5.0 };

} // namespace

double ZoomSteps::stepIn(double zoom)
{
    for (const double step : zoomStepValues) {
        // The margin absorbs rounding: 1.0005 counts as 1.0, so it steps in to 1.1 and out to 0.9.
        if (step > zoom + 0.001)
            return step;
    }
    return maximum;
}

double ZoomSteps::stepOut(double zoom)
{
    for (auto step = zoomStepValues.rbegin(); step != zoomStepValues.rend(); ++step) {
        if (*step < zoom - 0.001)
            return *step;
    }
    return minimum;
}

double ZoomSteps::toggled(double zoom)
{
    return zoom > 1.01 ? 1.0 : 2.5;
}

double ZoomSteps::clamped(double zoom)
{
    return std::clamp(zoom, minimum, maximum);
}

} // namespace tavoni
