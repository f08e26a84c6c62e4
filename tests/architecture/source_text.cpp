/*
 * Blanks out comments and literal contents in one pass from left to right, so that text searches
 * see only code. At each position the scan decides whether a comment, a raw string or an ordinary
 * literal starts there, blanks it and jumps past its end. That jump is what keeps a `//` inside a
 * string, or a quote inside a comment, from being taken for the start of something else.
 */
#include "tests/architecture/source_text.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

namespace tavoni::architecture {
namespace {

bool isNameChar(char c)
{
    // The cast is needed because `std::isalnum` is undefined for negative values, which a plain
    // `char` may hold for non-ASCII bytes.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// The start of the identifier that ends just before `end`.
size_t nameStart(const std::string &text, size_t end)
{
    while (end > 0 && isNameChar(text[end - 1]))
        --end;
    return end;
}

// The whole identifier before the quote must match, so a macro name that merely ends in R does not
// start a raw string.
bool isRawStringPrefix(std::string_view prefix)
{
    for (const std::string_view raw : { "R", "uR", "UR", "LR", "u8R" }) {
        if (prefix == raw)
            return true;
    }
    return false;
}

} // namespace

std::string codeOnly(const std::string &text)
{
    // Decisions are made on the untouched `text` and only `code` is changed, so blanked characters
    // never affect the scan. Both keep the same length.
    std::string code = text;
    const size_t n = text.size();
    const auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < std::min(to, n); ++k) {
            if (code[k] != '\n')
                code[k] = ' ';
        }
    };
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        if (c == '/' && next == '/') {
            const size_t end = std::min(text.find('\n', i), n);
            blank(i, end);
            i = end;
        } else if (c == '/' && next == '*') {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            blank(i, stop);
            i = stop;
        } else if (c == '"' && i > 0
            && isRawStringPrefix(std::string_view(text).substr(nameStart(text, i), i - nameStart(text, i)))) {
            const size_t open = text.find('(', i);
            // For `R"qml(...)qml"` the closing mark is `)qml"`. Quotes and backslashes before it
            // are plain content.
            const std::string close = ")" + text.substr(i + 1, open - i - 1) + "\"";
            const size_t end = open == std::string::npos ? std::string::npos : text.find(close, open);
            const size_t stop = end == std::string::npos ? n : end + close.size();
            blank(i + 1, stop - 1);
            i = stop;
        } else if (c == '"' || (c == '\'' && !std::isdigit(static_cast<unsigned char>(text[nameStart(text, i)])))) {
            // A quote after a number's digits is a digit separator (1'000), not a literal.
            size_t k = i + 1;
            // A backslash takes the next character with it, so `\"` does not end the literal.
            // Stopping at a line break keeps an unclosed quote from swallowing the lines below.
            while (k < n && text[k] != c && text[k] != '\n')
                k += text[k] == '\\' ? 2 : 1;
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return code;
}

} // namespace tavoni::architecture
