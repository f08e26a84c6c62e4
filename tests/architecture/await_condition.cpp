/*
 * Finds conditions that await by scanning characters, without a syntax tree.
 * checkAwaitInConditions walks the scanned folders and hands each C++ file to checkFile, which
 * strips comments and literals, stops at each condition keyword, finds the parentheses after it
 * and looks for a whole-word co_await between them. Findings gather in one vector passed down by
 * reference and are sorted once the walk is over.
 */
#include "tests/architecture/await_condition.h"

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

constexpr std::string_view kScannedRoots[] = { "app", "platform", "host", "bench" };
constexpr std::string_view kConditionKeywords[] = { "if", "while", "switch" };
constexpr std::string_view kAwait = "co_await";

bool isWordChar(char c)
{
    // The cast is needed because isalnum has undefined behaviour for a negative char, such as a
    // byte of a UTF-8 name.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c));
}

bool isSourceFile(const fs::path &path)
{
    static const std::string_view extensions[] = { ".h", ".hpp", ".cpp", ".cc", ".cxx", ".inl", ".ipp" };
    const std::string extension = path.extension().string();
    return std::find(std::begin(extensions), std::end(extensions), extension) != std::end(extensions);
}

/// The word that starts at `i` (empty unless a word starts there).
std::string_view wordStartingAt(const std::string &code, size_t i)
{
    // An offset in the middle of a word gives nothing, so co_await is not found inside
    // my_co_await.
    if (!isWordChar(code[i]) || (i > 0 && isWordChar(code[i - 1])))
        return {};
    size_t end = i;
    while (end < code.size() && isWordChar(code[end]))
        ++end;
    return std::string_view(code).substr(i, end - i);
}

size_t skipBlanks(const std::string &code, size_t i)
{
    while (i < code.size() && isBlank(code[i]))
        ++i;
    return i;
}

/// The parenthesis that closes the one at `open`, or npos.
size_t closingParen(const std::string &code, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < code.size(); ++i) {
        if (code[i] == '(') {
            ++depth;
        } else if (code[i] == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

/// True when the word at `at` is the first thing of a preprocessor line (`#if`, `# if`).
bool isDirective(const std::string &code, size_t at)
{
    // The number sign is not a word character, so without this look back the if of a directive
    // would pass for a plain if.
    size_t i = at;
    while (i > 0 && (code[i - 1] == ' ' || code[i - 1] == '\t'))
        --i;
    return i > 0 && code[i - 1] == '#';
}

/// The offset of the first `co_await` between `from` and `to`, or npos.
size_t awaitBetween(const std::string &code, size_t from, size_t to)
{
    for (size_t i = code.find(kAwait, from); i != std::string::npos && i < to; i = code.find(kAwait, i + 1)) {
        if (wordStartingAt(code, i) == kAwait)
            return i;
    }
    return std::string::npos;
}

void checkFile(const fs::path &sourceRoot, const fs::path &path, std::vector<AwaitConditionViolation> &violations)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string code = codeOnly(text.str());
    if (code.find(kAwait) == std::string::npos)
        return;
    const std::string file = path.lexically_relative(sourceRoot).generic_string();
    // Lines are counted as the scan passes newlines. Jumping over a word skips none, since a word
    // holds no newline.
    int line = 1;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '\n') {
            ++line;
            continue;
        }
        const std::string_view word = wordStartingAt(code, i);
        if (word.empty())
            continue;
        const size_t after = i + word.size();
        if (std::find(std::begin(kConditionKeywords), std::end(kConditionKeywords), word)
                == std::end(kConditionKeywords)
            || isDirective(code, i)) {
            i = after - 1;
            continue;
        }
        size_t open = skipBlanks(code, after);
        // if constexpr (…)
        if (word == "if" && wordStartingAt(code, open) == "constexpr")
            open = skipBlanks(code, open + std::string_view("constexpr").size());
        // A keyword with no parenthesis after it, or with one that is never closed, leaves npos
        // and is passed over.
        const size_t close = open < code.size() && code[open] == '(' ? closingParen(code, open) : std::string::npos;
        if (close != std::string::npos && awaitBetween(code, open, close) != std::string::npos) {
            violations.push_back({ file, line,
                "co_await in the condition of " + std::string(word)
                    + ": bind the awaited value to a named const local first" });
        }
        // The scan goes on right after the keyword and not after the closing parenthesis, so
        // newlines in the condition are counted and a while inside a lambda there is checked too.
        i = after - 1;
    }
}

} // namespace

std::vector<AwaitConditionViolation> checkAwaitInConditions(const std::filesystem::path &sourceRoot)
{
    std::vector<AwaitConditionViolation> violations;
    for (const std::string_view root : kScannedRoots) {
        if (!fs::is_directory(sourceRoot / root))
            continue;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(sourceRoot / root)) {
            if (entry.is_regular_file() && isSourceFile(entry.path()))
                checkFile(sourceRoot, entry.path(), violations);
        }
    }
    // Directory iteration has no specified order, so the sort is what makes the result the same
    // from run to run.
    std::sort(
        violations.begin(), violations.end(), [](const AwaitConditionViolation &a, const AwaitConditionViolation &b) {
            return std::tie(a.file, a.line) < std::tie(b.file, b.line);
        });
    return violations;
}

std::string describe(const AwaitConditionViolation &violation)
{
    return violation.file + ":" + std::to_string(violation.line) + ": " + violation.reason;
}

} // namespace tavoni::architecture
