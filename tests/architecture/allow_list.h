#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavoni::architecture {

/// One entry of an allow-list: what it lets through and why.
struct AllowListEntry
{
    std::string name;
    int line = 0; ///< 1-based
    std::string reason; ///< empty when the line gives none
};

/// The entries of an allow-list file: one name per line, followed by the reason; `#` starts a comment. None when
/// the file is missing.
std::vector<AllowListEntry> allowListEntries(const std::filesystem::path &file);

} // namespace tavoni::architecture
