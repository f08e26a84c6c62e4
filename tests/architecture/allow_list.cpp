/*
 * Parses an allow-list a line at a time into name, line number and reason.
 */
#include "tests/architecture/allow_list.h"

#include <fstream>
#include <sstream>

namespace tavoni::architecture {

std::vector<AllowListEntry> allowListEntries(const std::filesystem::path &file)
{
    std::vector<AllowListEntry> entries;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        // The comment is cut first, so blank and comment-only lines yield no name yet still
        // advance the line number.
        std::istringstream words(text.substr(0, text.find('#')));
        std::string name;
        if (!(words >> name))
            continue;
        std::string reason;
        std::getline(words >> std::ws, reason);
        entries.push_back({ name, line, reason });
    }
    return entries;
}

} // namespace tavoni::architecture
