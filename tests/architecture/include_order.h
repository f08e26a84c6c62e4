#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavoni::architecture {

/// One `#include "…"` line that breaks the folder order, named by the file and line that hold it.
struct IncludeViolation
{
    std::string file; ///< relative to the source root, e.g. "app/core/retry.cpp"
    int line = 0; ///< 1-based
    std::string included; ///< the included file, relative to the source root
    std::string reason;
};

/// Reads every quoted include of the C++ files under app/, platform/ and host/ of `sourceRoot` and returns the
/// includes that go against the folder order: a folder including one of a later level, folders of one level that
/// include each other in a cycle (a folder the order names counts with every folder below it, as do the
/// subsystems of platform/ and host/), a folder outside the order, platform/ including app/ or host/, host/
/// including app/ and app/ including host/. Sorted by file and line.
std::vector<IncludeViolation> checkIncludeOrder(const std::filesystem::path &sourceRoot);

/// "file:line: includes X: reason", the form a failure message shows.
std::string describe(const IncludeViolation &violation);

} // namespace tavoni::architecture
