#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavoni::architecture {

/// One raw `TapHandler` in app/ QML that does not say how it takes the press, named by the file and line of its
/// type name.
struct TapRuleViolation
{
    std::string file; ///< relative to the source root
    int line = 0; ///< 1-based
};

/// Reads the QML files under app/ of `sourceRoot` and returns every raw `TapHandler` whose own block sets no
/// `gesturePolicy`. Such a tap only watches the press, so a handler beneath it (under a sheet, a drawer, a menu)
/// grabs the same press and fires too: a control's tap is an `AppTapHandler`, and a raw handler that only watches
/// (a double tap, a mouse button) states that it does. Comments and strings are not code. Sorted by file and line.
std::vector<TapRuleViolation> checkRawTapHandlers(const std::filesystem::path &sourceRoot);

/// "file:line: reason", the form a failure message shows.
std::string describe(const TapRuleViolation &violation);

} // namespace tavoni::architecture
