/*
 * Holds the code under one root folder to two size budgets: lines per text file, and lines of
 * member functions per class, added up over the files that define them. checkBudgets hands one
 * list of violations to the file check and then the class check, and sorts it at the end. The
 * allow list exempts classes only, and is itself checked for entries without a reason or no longer
 * needed.
 */
#include "tests/architecture/size_budget.h"

#include "tests/architecture/allow_list.h"
#include "tests/architecture/class_index.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <tuple>

namespace tavoni::architecture {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBudgetRoot = "app";
// What people write and read as text; pictures are out of it.
constexpr std::string_view kTextExtensions[] = { ".h", ".cpp", ".qml", ".js", ".txt", ".cmake" };

// Counts a last line without a newline, while a closing newline adds none: "a\nb" and "a\nb\n"
// both give 2, and an empty file gives 0.
int lineCount(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    int lines = 0;
    std::string text;
    while (std::getline(in, text))
        ++lines;
    return lines;
}

void checkFiles(const fs::path &sourceRoot, std::vector<BudgetViolation> &violations)
{
    // The recursive iterator throws on a missing folder, so a tree without the root ends here with
    // no findings.
    if (!fs::is_directory(sourceRoot / kBudgetRoot))
        return;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(sourceRoot / kBudgetRoot)) {
        const std::string extension = entry.path().extension().string();
        // The extension must match exactly, dot and case included. The regular-file test keeps out
        // a folder whose name ends like a text file.
        if (!entry.is_regular_file()
            || std::find(std::begin(kTextExtensions), std::end(kTextExtensions), extension)
                == std::end(kTextExtensions))
            continue;
        const int lines = lineCount(entry.path());
        if (lines > kFileLineBudget)
            violations.push_back({ entry.path().lexically_relative(sourceRoot).generic_string(), 1,
                "holds " + std::to_string(lines) + " lines, over the budget of " + std::to_string(kFileLineBudget) });
    }
}

struct Allowance
{
    int line;
    // Stays false when the class is within the budget or has no counted bodies; either way the
    // entry is reported as unneeded.
    bool matched = false;
};

// An entry without a reason is reported but still exempts its class, so the class does not also
// show up as over the budget.
std::map<std::string, Allowance> readAllowList(const fs::path &sourceRoot, std::vector<BudgetViolation> &violations)
{
    std::map<std::string, Allowance> allowed;
    for (const AllowListEntry &entry : allowListEntries(sourceRoot / kClassBudgetAllowList)) {
        if (entry.reason.empty())
            violations.push_back(
                { kClassBudgetAllowList, entry.line, entry.name + " is let past the budget without a reason" });
        // A name listed twice keeps the line of its later entry.
        allowed[entry.name] = { entry.line };
    }
    return allowed;
}

/// A class's member-function lines, in all and by file.
struct ClassLines
{
    int total = 0;
    std::map<std::string, std::pair<int, int>> byFile; ///< file → (lines, first line of a body)
};

void checkClasses(const fs::path &sourceRoot, std::vector<BudgetViolation> &violations)
{
    const std::vector<Source> sources = readSources(sourceRoot, { kBudgetRoot });
    const ClassIndex index(sources);
    std::map<std::string, ClassLines> classes;
    for (const auto &[qualified, bodies] : index.bodies()) {
        // Cuts at the first "::", so a key like Outer::Inner::run counts towards Outer. A key
        // without "::" is kept whole.
        ClassLines &lines = classes[qualified.substr(0, qualified.find("::"))];
        for (const Definition &body : bodies) {
            const size_t close = closing(body.source->code, body.body);
            // Without a closing position the body has no last line to count to, so it is left out.
            if (close == std::string::npos)
                continue;
            const int first = body.source->lineOf(body.nameAt);
            const int count = body.source->lineOf(close) - first + 1;
            lines.total += count;
            auto [at, added] = lines.byFile.try_emplace(body.source->file, count, first);
            if (!added) {
                at->second.first += count;
                at->second.second = std::min(at->second.second, first);
            }
        }
    }
    std::map<std::string, Allowance> allowed = readAllowList(sourceRoot, violations);
    for (const auto &[name, lines] : classes) {
        const auto allowance = allowed.find(name);
        // Must come before the skip below, which leaves the loop pass for allowed classes.
        if (allowance != allowed.end())
            allowance->second.matched = lines.total > kClassLineBudget;
        if (lines.total <= kClassLineBudget || allowance != allowed.end())
            continue;
        // The finding points at the file holding most of the class, at its first counted body. On
        // a tie the first file by name wins.
        const auto largest = std::max_element(lines.byFile.begin(), lines.byFile.end(),
            [](const auto &a, const auto &b) { return a.second.first < b.second.first; });
        violations.push_back({ largest->first, largest->second.second,
            name + " holds " + std::to_string(lines.total) + " lines of member functions over "
                + std::to_string(lines.byFile.size()) + " file(s), over the budget of "
                + std::to_string(kClassLineBudget) });
    }
    // Runs after the class loop, because only then is matched settled for each entry.
    for (const auto &[name, allowance] : allowed) {
        if (!allowance.matched)
            violations.push_back({ kClassBudgetAllowList, allowance.line,
                name + " is within the budget; it needs no place on the list" });
    }
}

} // namespace

std::vector<BudgetViolation> checkBudgets(const fs::path &sourceRoot)
{
    std::vector<BudgetViolation> violations;
    checkFiles(sourceRoot, violations);
    checkClasses(sourceRoot, violations);
    // The reason is part of the key so that findings on the same file and line still come out in a
    // fixed order.
    const auto key = [](const BudgetViolation &v) { return std::tie(v.file, v.line, v.reason); };
    std::sort(violations.begin(), violations.end(), [&](const auto &a, const auto &b) { return key(a) < key(b); });
    return violations;
}

std::string describe(const BudgetViolation &violation)
{
    return violation.file + ":" + std::to_string(violation.line) + ": " + violation.reason;
}

} // namespace tavoni::architecture
