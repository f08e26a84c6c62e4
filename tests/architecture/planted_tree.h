#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavoni::architecture {

/// A small source tree for the checks' tests: (path relative to the root, file text).
using PlantedTree = std::vector<std::pair<std::string, std::string>>;

/// What `check` reports on `tree` written into a fresh temporary folder, each finding in the form a failure message
/// shows.
template<typename Check> std::vector<std::string> findingsIn(const PlantedTree &tree, Check check)
{
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder for the planted tree");
    const std::filesystem::path root = folder.path().toStdString();
    for (const auto &[path, text] : tree) {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    std::vector<std::string> lines;
    for (const auto &finding : check(root))
        lines.push_back(describe(finding));
    return lines;
}

} // namespace tavoni::architecture
