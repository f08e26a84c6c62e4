#pragma once

namespace tavoni::host {

/// Process exit codes of `mirelo`. Every start that does not lead to a running app or a hand-over ends with the one
/// failure code; what went wrong is told on standard error, one message per cause.
enum ExitCode : int {
    kExitOk = 0,
    kExitStartFailed = 1,
};

} // namespace tavoni::host
