#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace tavoni {

/// What the device's battery says now.
struct BatteryStatus
{
    /// On power: charging or already full.
    bool charging = false;
    /// 0 to 100.
    double level = 0;
};

/// The platform's battery service.
class BatteryService
{
public:
    virtual ~BatteryService() = default;

    /// None when the device has no battery or its state cannot be read.
    virtual QCoro::Task<std::optional<BatteryStatus>> status() = 0;
};

/// The run's battery service: UPower on the system bus.
extern const state::ServiceProvider<BatteryService> batteryServiceProvider;

} // namespace tavoni
