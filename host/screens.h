#pragma once

#include "host/placement.h"

#include <QRect>

namespace tavoni::host {

/// Today's monitors as Qt reports them, in device-independent pixels.
Monitors currentMonitors();

Rect toRect(const QRect &rect);
QRect toQRect(const Rect &rect);

} // namespace tavoni::host
