/*
 * Checks the include-order rules twice: on small planted trees with known findings, and on the
 * project's own sources. Each planted case goes through findingsIn, which writes the tree to a
 * temporary folder, runs checkIncludeOrder on it and turns the findings into text with describe,
 * so the rules, the sorting and the message wording are tested together. The second test calls
 * checkIncludeOrder directly on the real source root and turns each violation into a failure. A
 * change to a level, a rule or a message in the checker therefore usually needs a matching change
 * in the expected strings here.
 */
#include "tests/architecture/include_order.h"

#include "tests/architecture/planted_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoni::architecture {
namespace {

namespace fs = std::filesystem;

// The first case also holds lines the checker must pass over: an angle-bracket include, a
// commented-out one, and "dialog.moc", which resolves into the including file's own folder.
// "../../core/retry.h" written in app/services/api becomes app/core/retry.h, a step from level 3
// down to 1. In the cycle cases some same-level includes stay unreported because nothing leads
// back: app/providers reaches app/navigation, but app/navigation includes only app/models.
// Likewise app/services/upload includes app/services/api, which never reaches upload.
TEST(IncludeOrderCheck, ReportsEachIncludeAgainstTheOrderByFileAndLine)
{
    // Each case runs on its own fresh tree, so a folder planted for one case cannot close a cycle
    // or add a finding in another.
    const struct
    {
        // Says what the case is about; it appears in the failure output, since the cases share one
        // assertion.
        const char *name;
        PlantedTree tree;
        // The full findings in the checker's order, by file and then line, not in the order the
        // tree is planted. The platform case plants platform/log/log.cpp first, yet its findings
        // come last, after app/ and host/. An empty list means the tree must give no findings.
        std::vector<std::string> reported;
    } cases[] = {
        { "a tree that keeps the order",
            {
                { "app/app_main.cpp", "#include \"app/startup/app_startup.h\"\n" },
                { "app/startup/app_startup.cpp",
                    "#include \"app/startup/app_startup.h\"\n#include \"app/views/login/login.h\"\n"
                    "#include \"app/providers/auth.h\"\n#include \"platform/log/log.h\"\n" },
                { "app/views/login/login.cpp",
                    "#include \"app/widgets/button.h\"\n#include \"app/theme/colors.h\"\n"
                    "#include \"app/core/retry.h\"\n#include \"app/models/auth_state.h\"\n" },
                { "app/providers/auth.cpp",
                    "#include \"app/shell/snack.h\"\n#include \"app/navigation/routes.h\"\n"
                    "#include \"app/services/api/client.h\"\n#include \"app/data/db.h\"\n" },
                { "app/services/api/client.cpp",
                    "#include \"app/services/session/guard.h\"\n#include \"../../core/retry.h\"\n" },
                { "app/widgets/dialog.cpp",
                    "#include <QObject>\n// #include \"app/startup/app_startup.h\"\n#include \"dialog.moc\"\n" },
                { "host/main.cpp",
                    "#include \"platform/embedding/app_context.h\"\n#include \"host/recording/writer.h\"\n" },
                { "platform/auth/client.cpp", "#include \"platform/http/client.h\"\n" },
            },
            {} },
        { "a folder including one of a later level, also through a relative path",
            {
                { "app/core/account.cpp",
                    "#include \"app/core/account.h\"\n\n#include \"app/services/session/guard.h\"\n" },
                { "app/data/db.cpp", "#include \"../services/links.h\"\n" },
                { "app/theme/colors.cpp", "  #  include \"app/views/update/Update.h\"\n" },
            },
            {
                "app/core/account.cpp:3: includes app/services/session/guard.h: app/core comes before app/services "
                "in the folder order",
                "app/data/db.cpp:1: includes app/services/links.h: app/data comes before app/services in the folder "
                "order",
                "app/theme/colors.cpp:1: includes app/views/update/Update.h: app/theme comes before app/views in the "
                "folder order",
            } },
        { "the platform and the host keeping to their side",
            {
                { "platform/log/log.cpp", "#include \"app/core/retry.h\"\n#include \"host/main_window.h\"\n" },
                { "host/main.cpp", "#include \"app/startup/app_startup.h\"\n" },
                { "app/services/links.cpp", "#include \"host/links_plugin.h\"\n" },
            },
            {
                "app/services/links.cpp:1: includes host/links_plugin.h: app/ never includes host/",
                "host/main.cpp:1: includes app/startup/app_startup.h: host/ never includes app/",
                "platform/log/log.cpp:1: includes app/core/retry.h: platform/ never includes app/ or host/",
                "platform/log/log.cpp:2: includes host/main_window.h: platform/ never includes app/ or host/",
            } },
        { "folders of one level that include each other",
            {
                { "app/shell/snack.cpp", "#include \"app/providers/auth.h\"\n" },
                { "app/providers/auth.cpp", "#include \"app/navigation/routes.h\"\n#include \"app/shell/snack.h\"\n" },
                { "app/navigation/routes.cpp", "#include \"app/models/auth_state.h\"\n" },
                { "platform/a/a.cpp", "#include \"platform/b/b.h\"\n" },
                { "platform/b/b.cpp", "#include \"platform/c/c.h\"\n" },
                { "platform/c/c.cpp", "#include \"platform/a/a.h\"\n" },
            },
            {
                "app/providers/auth.cpp:2: includes app/shell/snack.h: app/providers and app/shell are on one level "
                "and include each other: app/providers -> app/shell -> app/providers",
                "app/shell/snack.cpp:1: includes app/providers/auth.h: app/shell and app/providers are on one level "
                "and include each other: app/shell -> app/providers -> app/shell",
                "platform/a/a.cpp:1: includes platform/b/b.h: platform/a and platform/b are on one level and include "
                "each other: platform/a -> platform/b -> platform/c -> platform/a",
                "platform/b/b.cpp:1: includes platform/c/c.h: platform/b and platform/c are on one level and include "
                "each other: platform/b -> platform/c -> platform/a -> platform/b",
                "platform/c/c.cpp:1: includes platform/a/a.h: platform/c and platform/a are on one level and include "
                "each other: platform/c -> platform/a -> platform/b -> platform/c",
            } },
        { "a cycle through folders below the ones the order names",
            {
                { "app/core/text/markdown_prep.cpp", "#include \"app/models/book_page_ref.h\"\n" },
                { "app/models/notes/major.cpp", "#include \"app/core/json_value.h\"\n" },
                { "app/services/api/client.cpp", "#include \"app/services/library/store.h\"\n" },
                { "app/services/library/store.cpp", "#include \"app/services/api/client.h\"\n" },
                { "app/services/upload/queue.cpp", "#include \"app/services/api/client.h\"\n" },
                { "host/media/pdf_info.cpp", "#include \"host/media/probe/pages.h\"\n" },
                { "host/media/probe/pages.cpp", "#include \"host/media/pdf_info.h\"\n" },
            },
            {
                "app/core/text/markdown_prep.cpp:1: includes app/models/book_page_ref.h: app/core and app/models are "
                "on one level and include each other: app/core -> app/models -> app/core",
                "app/models/notes/major.cpp:1: includes app/core/json_value.h: app/models and app/core are on one "
                "level and include each other: app/models -> app/core -> app/models",
                "app/services/api/client.cpp:1: includes app/services/library/store.h: app/services/api and "
                "app/services/library are on one level and include each other: app/services/api -> "
                "app/services/library -> app/services/api",
                "app/services/library/store.cpp:1: includes app/services/api/client.h: app/services/library and "
                "app/services/api are on one level and include each other: app/services/library -> "
                "app/services/api -> app/services/library",
                "host/media/pdf_info.cpp:1: includes host/media/probe/pages.h: host/media and host/media/probe are on "
                "one level and include each other: host/media -> host/media/probe -> host/media",
                "host/media/probe/pages.cpp:1: includes host/media/pdf_info.h: host/media/probe and host/media are on "
                "one level and include each other: host/media/probe -> host/media -> host/media/probe",
            } },
        { "a folder the order does not place",
            {
                { "app/extras/extra.cpp", "#include \"app/core/retry.h\"\n" },
                { "app/startup/app_startup.cpp", "#include \"app/extras/extra.h\"\n" },
            },
            {
                "app/extras/extra.cpp:1: includes app/core/retry.h: app/extras is not in the folder order; give it a "
                "level",
                "app/startup/app_startup.cpp:1: includes app/extras/extra.h: app/extras is not in the folder order; "
                "give it a level",
            } },
    };
    // Adding a case needs only a new entry in the table.
    for (const auto &c : cases) {
        // The trace lasts for one pass of the loop, so a failure names just the case it came from.
        SCOPED_TRACE(c.name);
        // Compares whole lists, so a missing, extra or misplaced finding fails the case. Being an
        // EXPECT, it lets the later cases run after a mismatch.
        EXPECT_EQ(findingsIn(c.tree, checkIncludeOrder), c.reported);
    }
}

// Applies the order to the real tree, so a new include against it, or a new folder under app/
// without a level that takes part in a cross-folder include, fails here.
TEST(IncludeOrder, TheSourceTreeKeepsTheFolderOrder)
{
    // TAVONI_SOURCE_DIR has to be defined by the build as the folder that holds app/, platform/
    // and host/.
    const fs::path sourceRoot(TAVONI_SOURCE_DIR);
    // The checker skips roots that are not there, so a wrong path would give no violations and the
    // test would pass without reading anything. Finding a known file first rules that out, and
    // ASSERT stops before the check runs.
    ASSERT_TRUE(fs::exists(sourceRoot / "app/app_main.cpp")) << sourceRoot;
    // ADD_FAILURE does not end the test, so one run lists all the violations.
    for (const IncludeViolation &violation : checkIncludeOrder(sourceRoot))
        ADD_FAILURE() << describe(violation);
}

} // namespace
} // namespace tavoni::architecture
