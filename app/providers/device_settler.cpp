/*
 * Answers any account, or none, with clean records and no wipe.
 */
#include "app/providers/device_settler.h"

namespace tavoni {

QCoro::Task<DeviceSettlement> TrivialDeviceSettler::settleForAccount(std::optional<QString>)
{
    co_return DeviceSettlement {};
}

} // namespace tavoni
