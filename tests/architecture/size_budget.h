#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavoni::architecture {

/// Lines a file under app/ may hold.
inline constexpr int kFileLineBudget = 600;
/// Lines of member-function definitions a class under app/ may hold, summed over every file that defines them.
inline constexpr int kClassLineBudget = 450;

/// The classes let past the class budget, relative to the source root. One class name per line, followed by why;
/// `#` starts a comment.
inline constexpr const char *kClassBudgetAllowList = "tests/architecture/class_budget_allow.txt";

/// A file or class over its budget, named by the file and line that hold it.
struct BudgetViolation
{
    std::string file; ///< relative to the source root
    int line = 0; ///< 1-based
    std::string reason;
};

/// Reads the files under app/ of `sourceRoot` and returns each one longer than the file budget, and each class
/// whose member-function bodies (from the line of the name to the closing brace) sum to more than the class budget
/// unless the allow-list names it, at its largest file. Entries of the allow-list without a reason, or naming a
/// class within its budget, are reported too. Sorted by file and line.
std::vector<BudgetViolation> checkBudgets(const std::filesystem::path &sourceRoot);

/// "file:line: reason", the form a failure message shows.
std::string describe(const BudgetViolation &violation);

} // namespace tavoni::architecture
