/*
 * Chooses a released sheet's resting height: speed decides first, and position matters alone only
 * in a slow release.
 */
#include "app/widgets/app_sheet_snap.h"

#include "platform/async/guard.h"

#include <cmath>

namespace tavoni {

namespace {
const QString appSheetSnapTag = QStringLiteral("[AppSheetSnap] ");

double settleAt(double fraction, double velocity, const QList<double> &stops)
{
    // Guards the first() and last() calls below, which need a non-empty list.
    if (stops.isEmpty())
        return fraction;
    if (velocity >= AppSheetSnap::flingVelocity) {
        for (const double stop : stops) {
            if (stop > fraction)
                return stop;
        }
        return stops.last();
    }
    if (velocity <= -AppSheetSnap::flingVelocity) {
        // Searching from the top finds the closest lower stop first.
        for (auto it = stops.crbegin(); it != stops.crend(); ++it) {
            if (*it < fraction)
                return *it;
        }
        return 0;
    }
    // With a lowest stop of 0.4, 0.19 closes and 0.2 does not.
    if (fraction < stops.first() / 2)
        return 0;
    double nearest = stops.first();
    for (const double stop : stops) {
        // Strict comparison lets the lower stop win a tie.
        if (std::abs(stop - fraction) < std::abs(nearest - fraction))
            nearest = stop;
    }
    return nearest;
}

} // namespace

double AppSheetSnap::settle(double fraction, double velocity, const QList<double> &stops)
{
    return async::guard(appSheetSnapTag, [&] { return settleAt(fraction, velocity, stops); });
}

} // namespace tavoni
