#pragma once

#include <QMetaType>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Where a vertical list stands: its position and the extents it may scroll between, in logical pixels, with the
/// top at the minimum extent.
struct ScrollMetrics
{
    Q_GADGET
    QML_VALUE_TYPE(scrollMetrics)
    Q_PROPERTY(double pixels MEMBER pixels)
    Q_PROPERTY(double minExtent MEMBER minExtent)
    Q_PROPERTY(double maxExtent MEMBER maxExtent)
    Q_PROPERTY(double viewport MEMBER viewport)

public:
    double pixels = 0;
    double minExtent = 0;
    double maxExtent = 0;
    /// The height of the visible part.
    double viewport = 0;

    double scrollRange() const { return maxExtent - minExtent; }
    bool atTop() const { return pixels <= minExtent; }
    bool atBottom() const { return pixels >= maxExtent; }

    friend bool operator==(const ScrollMetrics &, const ScrollMetrics &) = default;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::ScrollMetrics)
