#pragma once

#include <QString>

class QWindow;

namespace tavoni::host {

/// What the desktop gave this process to bring a window to the front with, when it started it from a click or a
/// browser: the Wayland activation token, else the X11 startup notification id. Empty when it gave neither.
QString activationTokenOfThisStart();

/// Asks the window system to activate `window`, spending `token` (received from another start) where Qt can use a
/// token that arrives after start: on Wayland it is offered for this one request. On X11 Qt takes a startup id
/// only from its own start, so the window is activated without it (a focus-stealing guard may then only mark it).
void activateWithToken(QWindow &window, const QString &token);

} // namespace tavoni::host
