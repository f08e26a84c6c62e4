#pragma once

#include "app/shell/battery_service.h"

#include <QDBusConnection>

#include <chrono>

namespace tavoni {

/// The battery as UPower's display device reports it: the one figure the desktop shows, whatever the number of
/// batteries behind it.
class UPowerBattery final : public BatteryService
{
public:
    static constexpr std::chrono::milliseconds answerLimit { 3000 };

    explicit UPowerBattery(QDBusConnection bus);

    QCoro::Task<std::optional<BatteryStatus>> status() override;

private:
    QDBusConnection m_bus;
};

} // namespace tavoni
