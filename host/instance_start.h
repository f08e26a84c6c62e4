#pragma once

#include "host/instance_message.h"
#include "host/single_instance.h"

#include <chrono>

namespace tavoni::host {

struct HandOverTiming
{
    /// How long a start that finds nobody to hand over to keeps trying, taking the lock as soon as it is free. The
    /// running instance holds the lock a moment before it listens, and stops listening a moment before it lets the
    /// lock go.
    std::chrono::milliseconds patience { 5000 };
    std::chrono::milliseconds retryEvery { 50 };
    /// How long a running instance may take to acknowledge; one that is still loading answers once its app is up.
    std::chrono::milliseconds ackTimeout { 15000 };
};

/// What a start of `mirelo` turned out to be.
enum class StartRole {
    /// It holds the instance lock: it runs the app.
    Primary,
    /// The running instance took its message: it ends.
    HandedOver,
    /// The lock file cannot be created at all.
    LockFailed,
    /// Another process held the lock all along and never took the message.
    NobodyAnswers,
    /// The running instance took the connection but did not acknowledge in time.
    NotAcknowledged,
    /// The message is too long to hand over.
    TooLarge,
};

/// Takes the instance lock, or hands `message` to the instance that holds it. A start that comes while the
/// running instance quits finds nobody to hand over to and waits for the lock instead, so it never runs beside
/// the instance that is still letting its files go.
StartRole claimOrHandOver(InstanceLock &lock, const InstanceMessage &message, const HandOverTiming &timing = {});

} // namespace tavoni::host
