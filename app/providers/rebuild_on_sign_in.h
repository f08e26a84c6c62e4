#pragma once

#include "platform/state/ref.h"

class QObject;

namespace tavoni {

class AuthStateSource;

/// Rebuilds the instance of `ref` (whose QObject is `owner`) whenever the sign-in triple changes: the phase, the
/// signed-in user or the refresh epoch. Other changes of the sign-in state leave it be.
void rebuildOnSignInChange(state::Ref ref, QObject *owner, AuthStateSource &auth);

} // namespace tavoni
