#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace tavoni {

/// What settling the device for an entering account found and did.
struct DeviceSettlement
{
    /// An unfinished wipe of earlier accounts ran now.
    bool drained = false;
    /// The local records hold nothing of another account; entry is refused otherwise.
    bool recordsClean = true;
    /// The device held another account's data, which was wiped.
    bool switched = false;
};

/// Makes the device fit for the account that enters, before the app lets it in.
class DeviceSettler
{
public:
    virtual ~DeviceSettler() = default;
    /// `userId` none: nothing to settle for.
    virtual QCoro::Task<DeviceSettlement> settleForAccount(std::optional<QString> userId) = 0;
};

} // namespace tavoni
