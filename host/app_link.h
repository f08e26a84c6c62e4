#pragma once

#include <QString>

namespace tavoni::host {

/// The scheme the desktop hands to `mirelo` (the sign-in callback among others).
inline constexpr const char *kAppLinkScheme = "com.tavoni.app";

/// Whether `text` is a well-formed link of the app's scheme. Only such links ever reach the app from outside
/// the process; every other argument of a second start is ignored.
bool isAppLink(const QString &text);

} // namespace tavoni::host
