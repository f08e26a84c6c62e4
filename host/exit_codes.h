#pragma once

namespace tavoni::host {

/// Process exit codes of `mirelo`. A launcher or a test tells the failures apart by them.
enum ExitCode : int {
    kExitOk = 0,
    /// The single-instance lock could not be taken, or a second start found no running instance to hand over to.
    kExitInstanceFailed = 1,
    /// data/libapp.so is missing, is not a loadable library, or lacks the entry point.
    kExitAppMissing = 3,
    /// The app's entry point refused to start.
    kExitAppFailed = 4,
};

} // namespace tavoni::host
