#pragma once

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace tavoni {

namespace channels {
class Messenger;
}

/// The host answered the updater channel with something it never sends.
class AppUpdateReplyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The app's side of the host's updater, over the channel "com.tavoni.app/app_update". A host without an
/// updater (no handler on the channel), or no messenger (the run's `AppRuntime::messenger`), counts as one that does
/// not support updates.
class AppUpdateService
{
public:
    /// Whether the host has an updater. A missing answer, a host error or no handler give false; an answer that
    /// is not a boolean throws `AppUpdateReplyError`.
    static QCoro::Task<bool> isSupported(channels::Messenger *messenger);

    /// Asks the host to start its interactive update check (its dialogs are its own) and waits for its answer.
    /// A host error or no handler is swallowed.
    static QCoro::Task<void> checkForUpdates(channels::Messenger *messenger);
};

} // namespace tavoni
