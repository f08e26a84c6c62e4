#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Where a bottom sheet with snap heights settles when a drag lets go of it. Heights are fractions of the space
/// the sheet rises in; the velocity is in those fractions per second, positive while the sheet grows.
class AppSheetSnap : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    /// Below this speed a release settles at the nearest height, at or above it the drag is a fling.
    static constexpr double flingVelocity = 0.5;

    using QObject::QObject;

    /// The height of `stops` (ascending, not empty) to settle at, or 0 when the sheet is to close: a fling goes to
    /// the next height in its direction, and a downward fling from the lowest height closes; a slow release goes
    /// to the nearest height, or closes when it was dragged below half of the lowest.
    Q_INVOKABLE static double settle(double fraction, double velocity, const QList<double> &stops);
};

} // namespace tavoni
