#pragma once

#include "host/instance_message.h"

#include <QString>

#include <chrono>

namespace tavoni::host {

enum class ForwardResult {
    Delivered,
    /// Nobody listens: no instance runs, or it is starting or quitting.
    NoInstance,
    /// The connection was closed without an answer: the instance stopped taking hand-overs, the message was not
    /// taken.
    Dropped,
    /// Connected, but no acknowledgement came in time; the message may still be taken.
    NoAcknowledgement,
    /// The message exceeds what one hand-over may carry.
    TooLarge,
};

/// One attempt of a second start's hand-over: sends the message to the instance listening at `socketPath` and
/// waits up to `ackTimeout` until it is taken. Blocking on purpose: the second process has nothing else to do.
ForwardResult forwardToPrimary(
    const QString &socketPath, const InstanceMessage &message, std::chrono::milliseconds ackTimeout);

} // namespace tavoni::host
