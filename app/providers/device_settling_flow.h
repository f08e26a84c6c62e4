#pragma once

#include "app/providers/account_neighbours.h"
#include "app/providers/device_settler.h"

#include <QString>

namespace tavoni {

namespace prefs {
class Preferences;
}
class AccountBoundaryFlow;
class DeviceWipe;

/// Settles the device for the account that enters: the data of the account it held before (the device owner) is
/// wiped first, and so is what earlier departures left unfinished, without ever touching the entering account's
/// own data. The owner moves to the entering account once its records are clean and whatever stayed behind is
/// listed for a later wipe; a device whose owner cannot be read or written first is refused. Owned by the sign-in
/// notifier.
class DeviceSettlingFlow final : public DeviceSettler
{
public:
    /// All must outlive the flow; `neighbours` is asked only while settling.
    DeviceSettlingFlow(prefs::Preferences &preferences, AccountBoundaryFlow &boundary, DeviceWipe &wipe,
        AccountNeighboursSource neighbours);

    QCoro::Task<DeviceSettlement> settleForAccount(std::optional<QString> userId) override;

private:
    struct SwitchCheck
    {
        bool recordsCleared = true;
        bool switched = false;
        /// The owner could not be read, or the first owner not written: entry is refused.
        bool refused = false;
        /// The previous owner stays the owner because nothing lists what is left of it: only a wipe that starts
        /// from the owner finds that remainder.
        bool ownerKeptUnlisted = false;
    };
    struct Drain
    {
        bool ran = false;
        bool recordsCleared = true;
    };
    QCoro::Task<SwitchCheck> wipeIfAccountSwitched(QString userId);
    QCoro::Task<Drain> drainPendingWipe(QString userId, bool mayMoveOwner);
    bool writeOwner(const QString &userId);

    prefs::Preferences &m_preferences;
    AccountBoundaryFlow &m_boundary;
    DeviceWipe &m_wipe;
    AccountNeighboursSource m_neighbours;
};

} // namespace tavoni
