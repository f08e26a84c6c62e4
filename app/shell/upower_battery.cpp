/*
 * Asks UPower for its display device's properties in a single call and reduces them to a charging
 * flag and a level. Nothing is cached, so each `status` makes a new request. A lost connection, a
 * failed reply, an absent battery or an unreadable property all give an empty result, so callers
 * get a full reading or none.
 */
#include "app/shell/upower_battery.h"

#include "platform/state/ref.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <qcoro/qcorodbuspendingcall.h>

namespace tavoni {

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString displayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");

// UPower's device states that mean the device is on power.
constexpr uint charging = 1;
constexpr uint fullyCharged = 4;

} // namespace

UPowerBattery::UPowerBattery(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

QCoro::Task<std::optional<BatteryStatus>> UPowerBattery::status()
{
    if (!m_bus.isConnected())
        co_return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, displayDevice, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << deviceInterface;
    QDBusPendingCall pending = m_bus.asyncCall(call, int(answerLimit.count()));
    co_await pending;
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    // The map arrives still wrapped as a D-Bus argument, so it needs `qdbus_cast` to be unpacked.
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    // A desktop without a battery still has a display device, one that is not present.
    if (!properties.value(QStringLiteral("IsPresent")).toBool())
        co_return std::nullopt;
    bool stateRead = false;
    bool levelRead = false;
    // A missing property converts to 0 and clears the flag. Without the flags, a missing
    // percentage would pass for an empty battery.
    const uint state = properties.value(QStringLiteral("State")).toUInt(&stateRead);
    const double level = properties.value(QStringLiteral("Percentage")).toDouble(&levelRead);
    if (!stateRead || !levelRead)
        co_return std::nullopt;
    // The level keeps UPower's scale of 0 to 100: state 1 at 80 gives charging true and level 80,
    // while state 2 at 80 gives charging false.
    co_return BatteryStatus { .charging = state == charging || state == fullyCharged, .level = level };
}

const state::ServiceProvider<BatteryService> batteryServiceProvider { QStringLiteral("batteryService"),
    state::Lifetime::KeepAlive, [](state::Ref &) {
        // UPower is a system service, so it is reached on the system bus and not on the session
        // bus.
        return new state::Service<BatteryService>(std::make_unique<UPowerBattery>(QDBusConnection::systemBus()));
    } };

} // namespace tavoni
