/*
 * Plants small source trees and compares what `checkBudgets` finds in them with exact messages,
 * then runs the same check on the real tree. The helpers build text of a known length, so each
 * case can sit exactly on a budget or one line past it. Changing how many lines a helper emits
 * shifts the sums that the expected messages quote.
 */
#include "tests/architecture/size_budget.h"

#include "tests/architecture/planted_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoni::architecture {
namespace {

namespace fs = std::filesystem;

/// A text of `lines` lines.
std::string linesOf(int lines)
{
    // Every line ends in a line break, the last one too, so the text holds neither a partial line
    // nor an extra one.
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "// line\n";
    return text;
}

/// `head` and a body that together take `lines` lines (three at least), indented by `indent`.
std::string definition(const std::string &head, int lines, const std::string &indent = {})
{
    // The head and the two braces take three lines, which is why the loop below adds `lines - 3`.
    // For 200 lines that is 197 statements; below three the result is still three lines long.
    std::string text = indent + head + "\n" + indent + "{\n";
    for (int i = 0; i < lines - 3; ++i)
        text += indent + "    m_count += 1;\n";
    return text + indent + "}\n";
}

/// A class with a body in its header; the rest of its member functions come from other files.
std::string header(const std::string &name, int inClassLines)
{
    // Only `count()` has a body here, so the header adds exactly `inClassLines` to the class's
    // sum. The constructor, `grow` and `shrink` are bare declarations, whose bodies a case may
    // plant in other files.
    return "#pragma once\nclass " + name + " : public QObject\n{\n    Q_OBJECT\npublic:\n    " + name
        + "(QObject *parent);\n" + definition("int count() const", inClassLines, "    ")
        + "    void grow();\n    void shrink();\n\nprivate:\n    int m_count = 0;\n};\n";
}

// The budgets are 600 lines a file and 450 lines of member functions a class.
TEST(SizeBudgetCheck, ReportsEachFileAndClassOverItsBudget)
{
    // The first case sums to 50 + 200 + 200 = 450, exactly the budget, so nothing is reported. In
    // the spread case the constructor takes 5 lines: 50 + 5 + 200 + 196 = 451. Its `m_count { 0 }`
    // matters: taking those braces for the body would count 3 lines, and a sum of 449 would go
    // unreported. With the allow-list, NotesTab and NotesPane both hold 470 lines, and the comment
    // on the list's first line still counts towards the line numbers.
    const struct
    {
        const char *name;
        PlantedTree tree;
        std::vector<std::string> reported;
    } cases[] = {
        { "files and classes at their budgets, and a long file outside app",
            {
                { "app/views/notes/notes_list.qml", linesOf(600) },
                { "app/views/notes/notes_tab.h", header("NotesTab", 50) },
                { "app/views/notes/notes_tab.cpp",
                    definition("void NotesTab::grow()", 200) + definition("void NotesTab::shrink()", 200) },
                { "tests/app/views/notes/notes_tab_test.cpp", linesOf(900) },
            },
            {} },
        { "a file one line over", { { "app/views/notes/notes_list.qml", linesOf(601) } },
            { "app/views/notes/notes_list.qml:1: holds 601 lines, over the budget of 600" } },
        { "a class spread over three files, counted at its largest, the constructor with its initialisers too",
            {
                { "app/views/notes/notes_tab.h", header("NotesTab", 50) },
                { "app/views/notes/notes_tab.cpp",
                    "NotesTab::NotesTab(QObject *parent)\n    : QObject(parent)\n    , m_count { 0 }\n{\n}\n\n"
                        + definition("void NotesTab::grow()", 200) },
                { "app/views/notes/notes_tab_shrink.cpp", definition("void NotesTab::shrink()", 196) },
            },
            { "app/views/notes/notes_tab.cpp:1: NotesTab holds 451 lines of member functions over 3 file(s), over "
              "the budget of 450" } },
        { "a list that lets one class past, one without a reason, and one that needs no place",
            {
                { "app/views/notes/notes_tab.h", header("NotesTab", 10) },
                { "app/views/notes/notes_tab.cpp", definition("void NotesTab::grow()", 460) },
                { "app/views/notes/notes_pane.h", header("NotesPane", 10) },
                { "app/views/notes/notes_pane.cpp", definition("void NotesPane::grow()", 460) },
                { "app/views/notes/notes_bar.h", header("NotesBar", 10) },
                { "tests/architecture/class_budget_allow.txt",
                    "# comment\nNotesTab  one method per endpoint\nNotesPane\nNotesBar  grew once\n" },
            },
            {
                "tests/architecture/class_budget_allow.txt:3: NotesPane is let past the budget without a reason",
                "tests/architecture/class_budget_allow.txt:4: NotesBar is within the budget; it needs no place on "
                "the list",
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so an extra finding or a different order fails the case as
        // well as a missing one.
        EXPECT_EQ(findingsIn(c.tree, checkBudgets), c.reported);
    }
}

TEST(SizeBudget, TheSourceTreeKeepsBothBudgets)
{
    const fs::path sourceRoot(TAVONI_SOURCE_DIR);
    // Stops the test when `TAVONI_SOURCE_DIR` does not lead to the source tree, before another
    // directory is judged in its place.
    ASSERT_TRUE(fs::exists(sourceRoot / kClassBudgetAllowList)) << sourceRoot;
    // `ADD_FAILURE` does not end the test, so one run lists every violation.
    for (const BudgetViolation &violation : checkBudgets(sourceRoot))
        ADD_FAILURE() << describe(violation);
}

} // namespace
} // namespace tavoni::architecture
