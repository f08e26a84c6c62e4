// The battery as read from a fake UPower on a private bus.

#include "app/shell/upower_battery.h"
#include "tests/support/event_loop.h"
#include "tests/support/private_bus.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString upowerService = QStringLiteral("org.freedesktop.UPower");
const QString displayDevicePath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");

/// The display device's properties as UPower publishes them; the bus library answers their reads.
class FakeDisplayDevice : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower.Device")
    Q_PROPERTY(bool IsPresent MEMBER isPresent)
    Q_PROPERTY(uint State MEMBER state)
    Q_PROPERTY(double Percentage MEMBER percentage)

public:
    bool isPresent = true;
    uint state = 0;
    double percentage = 0;
};

class UPowerBatteryTest : public test::PrivateBusTest
{
protected:
    void TearDown() override
    {
        serviceSide.unregisterService(upowerService);
        serviceSide.unregisterObject(displayDevicePath);
        PrivateBusTest::TearDown();
    }

    void publish()
    {
        ASSERT_TRUE(serviceSide.registerObject(displayDevicePath, &device, QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(serviceSide.registerService(upowerService));
    }

    std::optional<BatteryStatus> read(QDBusConnection connection)
    {
        UPowerBattery battery(std::move(connection));
        return test::await(battery.status());
    }

    FakeDisplayDevice device;
};

TEST_F(UPowerBatteryTest, ReadsWhetherOnPowerAndTheLevel)
{
    struct Case
    {
        uint state;
        double percentage;
        bool charging;
    };
    // 1 charging, 2 discharging, 4 fully charged, 5 pending charge (on power but not charging), 0 unknown.
    const Case cases[]
        = { { 1, 20, true }, { 2, 59, false }, { 2, 60, false }, { 4, 100, true }, { 5, 80, false }, { 0, 45, false } };
    publish();
    for (const Case &c : cases) {
        device.state = c.state;
        device.percentage = c.percentage;
        const std::optional<BatteryStatus> status = read(appSide);
        ASSERT_TRUE(status) << "state " << c.state;
        EXPECT_EQ(status->charging, c.charging) << "state " << c.state;
        EXPECT_DOUBLE_EQ(status->level, c.percentage) << "state " << c.state;
    }
}

TEST_F(UPowerBatteryTest, NoBatteryOrNoAnswerReadsAsNone)
{
    // Nobody answers for UPower on the bus.
    EXPECT_FALSE(read(appSide));

    // A desktop: the display device is there but holds no battery.
    device.isPresent = false;
    device.state = 2;
    device.percentage = 10;
    publish();
    EXPECT_FALSE(read(appSide));

    // No bus at all.
    EXPECT_FALSE(read(QDBusConnection(QStringLiteral("never-connected"))));
}

} // namespace
} // namespace tavoni

#include "upower_battery_test.moc"
