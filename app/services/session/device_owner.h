#pragma once

#include "platform/prefs/preferences.h"

#include <QString>

#include <optional>

namespace tavoni {

/// The preference that names the account that last signed in on this device; written when the device is settled
/// for a signed-in account.
inline const QString deviceOwnerKey = QStringLiteral("last_signed_in_user_id");

/// The account that last signed in on this device, or none. Compared against to detect an account switch and to keep
/// one account's queued work away from another.
std::optional<QString> readDeviceOwnerId(const prefs::Preferences &preferences);

} // namespace tavoni
