#include "tests/architecture/include_order.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string_view>
#include <tuple>

namespace tavoni::architecture {
namespace {

namespace fs = std::filesystem;

// platform/ knows neither of the other two; host/ and app/ are separate binaries that meet only through the
// platform's embedding boundary and the channels, so neither includes the other.
enum class Part { Platform, App, Host };

struct Placement
{
    Part part;
    int level;
    std::string group; // the folder as the order names it ("app/services" for app/services/api, "platform/http")
};

struct Layer
{
    std::string_view folder;
    int level;
};

// A folder of app/ may include folders of its own level (without a cycle) and of the levels before it; the platform
// is level 0. Files directly in app/ (the entry point) sit above everything.
constexpr Layer kAppLayers[] = {
    { "app/core", 1 },
    { "app/models", 1 },
    { "app/data", 2 },
    { "app/services", 3 },
    { "app/providers", 4 },
    { "app/shell", 4 },
    { "app/navigation", 4 },
    { "app/theme", 5 },
    { "app/widgets", 5 },
    { "app/views", 6 },
    { "app/startup", 7 },
};
constexpr int kAppTop = 8;

constexpr std::string_view kScannedRoots[] = { "app", "platform", "host" };

bool isUnder(std::string_view folder, std::string_view prefix)
{
    return folder == prefix
        || (folder.starts_with(prefix) && folder.size() > prefix.size() && folder[prefix.size()] == '/');
}

std::string firstComponent(const fs::path &path)
{
    return path.begin() == path.end() ? std::string() : path.begin()->generic_string();
}

/// The subsystem folder of platform/ or host/ that `folder` lies in ("platform/http"), or the root itself for files
/// directly in it.
std::string subsystemOf(const std::string &folder)
{
    const fs::path path(folder);
    auto part = path.begin();
    const std::string root = part->generic_string();
    return ++part == path.end() ? root : root + "/" + part->generic_string();
}

std::optional<Placement> placementOf(const std::string &folder)
{
    if (isUnder(folder, "platform"))
        return Placement { Part::Platform, 0, subsystemOf(folder) };
    if (isUnder(folder, "host"))
        return Placement { Part::Host, 0, subsystemOf(folder) };
    if (folder == "app")
        return Placement { Part::App, kAppTop, "app" };
    for (const Layer &layer : kAppLayers) {
        if (isUnder(folder, layer.folder))
            return Placement { Part::App, layer.level, std::string(layer.folder) };
    }
    return std::nullopt;
}

bool isCppFile(const fs::path &path)
{
    static const std::string_view extensions[] = { ".h", ".hpp", ".cpp", ".cc", ".cxx", ".inl", ".ipp" };
    const std::string extension = path.extension().string();
    return std::find(std::begin(extensions), std::end(extensions), extension) != std::end(extensions);
}

/// The included file relative to the source root, or nothing when it lies outside the scanned folders (generated
/// files such as "x.moc" resolve into the including file's own folder and so never cross one).
std::optional<std::string> resolve(const std::string &fromFolder, const std::string &text)
{
    const fs::path written(text);
    const std::string first = firstComponent(written);
    const bool fromRoot
        = std::find(std::begin(kScannedRoots), std::end(kScannedRoots), first) != std::end(kScannedRoots);
    const fs::path resolved = (fromRoot ? written : fs::path(fromFolder) / written).lexically_normal();
    const std::string top = firstComponent(resolved);
    if (std::find(std::begin(kScannedRoots), std::end(kScannedRoots), top) == std::end(kScannedRoots))
        return std::nullopt;
    return resolved.generic_string();
}

struct Include
{
    std::string file;
    int line;
    std::string included;
    std::string fromFolder;
    std::string toFolder;
};

std::vector<Include> readIncludes(const fs::path &sourceRoot)
{
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> includes;
    for (const std::string_view root : kScannedRoots) {
        const fs::path folder = sourceRoot / root;
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !isCppFile(entry.path()))
                continue;
            const std::string file = entry.path().lexically_relative(sourceRoot).generic_string();
            const std::string fromFolder = fs::path(file).parent_path().generic_string();
            std::ifstream in(entry.path());
            std::string text;
            for (int line = 1; std::getline(in, text); ++line) {
                std::smatch match;
                if (!std::regex_search(text, match, includeLine))
                    continue;
                const std::optional<std::string> included = resolve(fromFolder, match[1].str());
                if (!included)
                    continue;
                const std::string toFolder = fs::path(*included).parent_path().generic_string();
                if (toFolder != fromFolder)
                    includes.push_back({ file, line, *included, fromFolder, toFolder });
            }
        }
    }
    return includes;
}

/// Why an include between two placed folders breaks the order, or nothing when it keeps it.
std::optional<std::string> orderBreak(const Placement &from, const Placement &to)
{
    if (from.part == Part::Platform && to.part != Part::Platform)
        return "platform/ never includes app/ or host/";
    if (from.part == Part::Host && to.part == Part::App)
        return "host/ never includes app/";
    if (from.part == Part::App && to.part == Part::Host)
        return "app/ never includes host/";
    if (from.part == to.part && from.level < to.level)
        return from.group + " comes before " + to.group + " in the folder order";
    return std::nullopt;
}

using Graph = std::map<std::string, std::map<std::string, std::vector<const Include *>>>;

/// The folders from `start` to `goal` along the graph's edges (both ends included), or nothing.
std::optional<std::vector<std::string>> pathBetween(
    const Graph &graph, const std::string &start, const std::string &goal)
{
    std::map<std::string, std::string> cameFrom { { start, start } };
    std::deque<std::string> queue { start };
    while (!queue.empty()) {
        const std::string folder = queue.front();
        queue.pop_front();
        if (folder == goal) {
            std::vector<std::string> path { goal };
            while (path.back() != start)
                path.push_back(cameFrom.at(path.back()));
            std::reverse(path.begin(), path.end());
            return path;
        }
        const auto edges = graph.find(folder);
        if (edges == graph.end())
            continue;
        for (const auto &[next, lines] : edges->second) {
            if (cameFrom.emplace(next, folder).second)
                queue.push_back(next);
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<IncludeViolation> checkIncludeOrder(const std::filesystem::path &sourceRoot)
{
    const std::vector<Include> includes = readIncludes(sourceRoot);
    std::vector<IncludeViolation> violations;
    // Includes between folders of one level; they are fine unless they close a cycle. A folder the order names
    // stands for every folder below it, so app/core/text including app/models and app/models including app/core
    // is one cycle; inside one such group its folders are the nodes.
    Graph betweenGroups;
    Graph withinGroup;

    for (const Include &include : includes) {
        const std::optional<Placement> from = placementOf(include.fromFolder);
        const std::optional<Placement> to = placementOf(include.toFolder);
        if (!from || !to) {
            const std::string &unplaced = from ? include.toFolder : include.fromFolder;
            violations.push_back({ include.file, include.line, include.included,
                unplaced + " is not in the folder order; give it a level" });
        } else if (const std::optional<std::string> reason = orderBreak(*from, *to)) {
            violations.push_back({ include.file, include.line, include.included, *reason });
        } else if (from->part == to->part && from->level == to->level) {
            if (from->group != to->group)
                betweenGroups[from->group][to->group].push_back(&include);
            else
                withinGroup[include.fromFolder][include.toFolder].push_back(&include);
        }
    }

    for (const Graph *sameLevel : { &betweenGroups, &withinGroup }) {
        for (const auto &[from, edges] : *sameLevel) {
            for (const auto &[to, lines] : edges) {
                const std::optional<std::vector<std::string>> back = pathBetween(*sameLevel, to, from);
                if (!back)
                    continue;
                std::string cycle = from;
                for (const std::string &folder : *back)
                    cycle += " -> " + folder;
                for (const Include *include : lines) {
                    violations.push_back({ include->file, include->line, include->included,
                        from + " and " + to + " are on one level and include each other: " + cycle });
                }
            }
        }
    }

    std::sort(violations.begin(), violations.end(), [](const IncludeViolation &a, const IncludeViolation &b) {
        return std::tie(a.file, a.line, a.included) < std::tie(b.file, b.line, b.included);
    });
    return violations;
}

std::string describe(const IncludeViolation &violation)
{
    return violation.file + ":" + std::to_string(violation.line) + ": includes " + violation.included + ": "
        + violation.reason;
}

} // namespace tavoni::architecture
