/*
 * Finds raw tap handlers in the app's QML by searching text instead of parsing it. Each file is
 * first reduced to its code, then every occurrence of the type name is narrowed down to those that
 * open a block, and the block is scanned for the policy property. Line numbers are counted in the
 * reduced text, which works because `codeOnly` keeps line breaks where they were.
 */
#include "tests/architecture/tap_rule.h"

#include "tests/architecture/source_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>
#include <tuple>

namespace tavoni::architecture {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTapHandler = "TapHandler";
constexpr std::string_view kGesturePolicy = "gesturePolicy";

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Returns `code.size()` when only blanks remain, so callers check the bound before they read the
// character.
size_t skipBlanks(const std::string &code, size_t i)
{
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i])))
        ++i;
    return i;
}

/// True when the block opening at `open` names `gesturePolicy` as one of its own properties, not a nested object's.
bool setsGesturePolicy(const std::string &code, size_t open)
{
    // `open` must be the position of the `{`: it raises the depth to 1, and only names found at
    // depth 1 belong to this block. In `TapHandler { onTapped: { gesturePolicy: x } }` the name is
    // at depth 2 and does not count.
    int depth = 0;
    for (size_t i = open; i < code.size(); ++i) {
        if (code[i] == '{') {
            ++depth;
        } else if (code[i] == '}') {
            if (--depth == 0)
                return false;
        } else if (depth == 1 && code.compare(i, kGesturePolicy.size(), kGesturePolicy) == 0
            && (i == 0 || !isNameChar(code[i - 1]))) {
            // The colon may follow after blanks or on the next line. Demanding it tells a property
            // binding from a mere mention, and also rejects longer names that start with
            // `gesturePolicy`.
            const size_t after = skipBlanks(code, i + kGesturePolicy.size());
            if (after < code.size() && code[after] == ':')
                return true;
        }
    }
    return false;
}

void checkFile(const fs::path &sourceRoot, const fs::path &path, std::vector<TapRuleViolation> &violations)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // QML's comments and string literals are spelt as C++'s.
    const std::string code = codeOnly(text.str());
    // The generic form uses forward slashes on every platform, so messages and sort order do not
    // depend on the system.
    const std::string file = path.lexically_relative(sourceRoot).generic_string();
    for (size_t at = code.find(kTapHandler); at != std::string::npos; at = code.find(kTapHandler, at + 1)) {
        // `AppTapHandler`, `MyTapHandler` and `TapHandler.DragThreshold` are not a raw handler's declaration.
        const size_t end = at + kTapHandler.size();
        // Both neighbours are checked because `find` also matches inside longer names. A name used
        // as a qualifier, as in `TapHandler.DragThreshold`, gets past this test and is dropped
        // below, where a `.` stands in place of the `{`.
        if ((at > 0 && (isNameChar(code[at - 1]) || code[at - 1] == '.'))
            || (end < code.size() && isNameChar(code[end])))
            continue;
        const size_t open = skipBlanks(code, end);
        if (open >= code.size() || code[open] != '{' || setsGesturePolicy(code, open))
            continue;
        violations.push_back({ file, 1 + static_cast<int>(std::count(code.begin(), code.begin() + at, '\n')) });
    }
}

} // namespace

std::vector<TapRuleViolation> checkRawTapHandlers(const std::filesystem::path &sourceRoot)
{
    std::vector<TapRuleViolation> violations;
    // `recursive_directory_iterator` throws when its directory does not exist, so a root without
    // app/ returns early with no violations.
    if (!fs::is_directory(sourceRoot / "app"))
        return violations;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(sourceRoot / "app")) {
        if (entry.is_regular_file() && entry.path().extension() == ".qml")
            checkFile(sourceRoot, entry.path(), violations);
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(violations.begin(), violations.end(), [](const TapRuleViolation &a, const TapRuleViolation &b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return violations;
}

std::string describe(const TapRuleViolation &violation)
{
    return violation.file + ":" + std::to_string(violation.line)
        + ": a raw TapHandler without a gesturePolicy: a control taps with AppTapHandler, a handler that only watches "
          "states its policy";
}

} // namespace tavoni::architecture
