/*
 * Reads the stored owner id afresh from preferences on each call.
 */
#include "app/services/session/device_owner.h"

namespace tavoni {

std::optional<QString> readDeviceOwnerId(const prefs::Preferences &preferences)
{
    return preferences.getString(deviceOwnerKey);
}

} // namespace tavoni
