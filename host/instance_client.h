#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace tavoni::host {

struct ForwardTiming
{
    /// The running instance may still be starting: it holds the lock before it listens.
    int connectTries = 60;
    std::chrono::milliseconds connectEvery { 50 };
    std::chrono::milliseconds ackTimeout { 5000 };
};

enum class ForwardResult {
    Delivered,
    /// Nobody listened within the tries.
    NoInstance,
    /// Connected, but no acknowledgement came in time.
    NoAcknowledgement,
    /// The arguments exceed what one message may carry.
    TooLarge,
};

/// A second start's hand-over: sends the argument list to the running instance and waits until it is taken.
/// Blocking on purpose: the second process has nothing else to do and ends right after.
ForwardResult forwardToPrimary(
    const QString &socketPath, const QStringList &arguments, const ForwardTiming &timing = {});

} // namespace tavoni::host
