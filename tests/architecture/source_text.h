#pragma once

#include <string>

namespace tavoni::architecture {

/// `text` with its comments and the insides of its string and character literals turned into spaces (line breaks
/// kept), so every bracket and name left is code, at the offset and line it has in the file.
std::string codeOnly(const std::string &text);

} // namespace tavoni::architecture
