/*
 * Alternates between trying for the lock and handing the message to its holder until one of them
 * settles this start's role. Only outcomes that count as not taken lead to another round.
 */
#include "host/instance_start.h"

#include "host/instance_client.h"

#include <QDeadlineTimer>
#include <QThread>

namespace tavoni::host {

StartRole claimOrHandOver(InstanceLock &lock, const InstanceMessage &message, const HandOverTiming &timing)
{
    const QDeadlineTimer deadline(timing.patience);
    for (;;) {
        switch (lock.acquire()) {
        case InstanceLock::Outcome::Primary:
            return StartRole::Primary;
        case InstanceLock::Outcome::Failed:
            return StartRole::LockFailed;
        case InstanceLock::Outcome::Secondary:
            break;
        }
        switch (forwardToPrimary(lock.socketPath(), message, timing.ackTimeout)) {
        case ForwardResult::Delivered:
            return StartRole::HandedOver;
        case ForwardResult::TooLarge:
            return StartRole::TooLarge;
        case ForwardResult::NoAcknowledgement:
            // It may take the message yet: sending it again could deliver it twice.
            return StartRole::NotAcknowledged;
        case ForwardResult::NoInstance:
        case ForwardResult::Dropped:
            break;
        }
        // Checked after a full round, so even a patience of zero gives one attempt at both, and a
        // slow attempt can outlast it.
        if (deadline.hasExpired())
            return StartRole::NobodyAnswers;
        QThread::msleep(quint64(timing.retryEvery.count()));
    }
}

} // namespace tavoni::host
