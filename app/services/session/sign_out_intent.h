#pragma once

#include "platform/time/instant.h"

#include <chrono>

namespace tavoni {

/// Why a session ends. Members are compared with one another only, never by position.
enum class SignOutSource {
    unknown,
    explicitLogout,
    accountGone410,
    accountGoneConfirmed,
    refreshFailed401,
    uploadRefreshFailed,
    staleSessionDiscarded,
    deviceNotCleared,
    accountDeletionFinalize,
};

/// The process-wide record of why the authentication client is about to sign out. Every path that makes the client
/// sign out records its reason first, so the signed-out handler can tell a sign-out the app asked for from one the
/// client made on its own. A record is trusted for a short window only, measured on the monotonic reading of
/// `time::clock()`, so that a reason left behind by an earlier sign-out never explains a later one.
class SignOutIntent
{
public:
    /// How long a recorded reason stays valid.
    static constexpr time::Micros window = std::chrono::seconds(10);

    /// Records `source` as the reason of the coming sign-out, replacing any earlier record.
    static void mark(SignOutSource source);
    /// The recorded reason when it was recorded at most `window` ago; unknown otherwise.
    static SignOutSource recentSourceOrUnknown();
    /// Forgets the record.
    static void clear();
};

} // namespace tavoni
