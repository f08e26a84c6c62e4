#pragma once

#include "app/models/auth_state.h"

#include <optional>

namespace tavoni::test {

/// A sign-in state of `phase` for `userId`, the rest left empty.
inline AuthState authState(AuthPhase phase, std::optional<QString> userId = std::nullopt)
{
    AuthState state;
    state.phase = phase;
    state.userId = std::move(userId);
    return state;
}

} // namespace tavoni::test
