#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavoni::architecture {

/// One `if`, `while` or `switch` whose condition awaits, named by the file and line of its keyword.
struct AwaitConditionViolation
{
    std::string file; ///< relative to the source root
    int line = 0; ///< 1-based
    std::string reason;
};

/// Reads the C++ files under app/, platform/, host/ and bench/ of `sourceRoot` and returns every `if`, `while` and
/// `switch` (a do-while's too) with a `co_await` anywhere between the parentheses of its condition, lambdas
/// included; comments and literals are not code. GCC 12 has laid out the frame of such a coroutine with the
/// condition's variable where the resume address belongs, so a resume after a later suspension jumped into data:
/// the awaited value is bound to a named `const` local first. Sorted by file and line.
std::vector<AwaitConditionViolation> checkAwaitInConditions(const std::filesystem::path &sourceRoot);

/// "file:line: reason", the form a failure message shows.
std::string describe(const AwaitConditionViolation &violation);

} // namespace tavoni::architecture
