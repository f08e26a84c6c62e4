#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavoni::architecture {

/// One place where Qt calls into our code without `guard` in between, named by the file and line that hold it.
struct GuardViolation
{
    std::string file; ///< relative to the source root
    int line = 0; ///< 1-based
    std::string reason;
};

/// The allow-list of methods QML may call unguarded, relative to the source root. One `Class::method` per line,
/// followed by why it cannot throw; `#` starts a comment.
inline constexpr const char *kGuardAllowList = "tests/architecture/guard_allow.txt";

/// Reads the C++ files under app/ and host/ of `sourceRoot` and returns the places where an exception could reach
/// Qt's own frames:
/// - a lambda handed to `connect`, `QTimer::singleShot`, `QTimer::callOnTimeout` or `QMetaObject::invokeMethod` that
///   is not made by `guarded`, and a member function of ours handed to them that is neither a signal nor one guard
///   call (`guarded(tag, this, &C::m)` is the way to hand one over);
/// - a Q_INVOKABLE or public slot of a QObject under app/views or app/widgets, or of a QML-registered QObject
///   anywhere under app/, whose body is not one guard call, unless the allow-list names it;
/// - a `classBegin` or `componentComplete` whose body is not one guard call after the base class's own;
/// - a WRITE setter of a QML-registered QObject under app/ that does more than compare, assign members and emit, and
///   is not one guard call.
/// Entries of the allow-list that name no such method, or give no reason, are reported too. Sorted by file and
/// line.
std::vector<GuardViolation> checkGuards(const std::filesystem::path &sourceRoot);

/// "file:line: reason", the form a failure message shows.
std::string describe(const GuardViolation &violation);

} // namespace tavoni::architecture
