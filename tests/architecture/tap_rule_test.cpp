/*
 * Checks the tap handler rule on planted QML trees, where the exact findings are known, and then
 * on the real app. One planted case holds only things the rule must let pass, the other only
 * handlers it must report.
 */
#include "tests/architecture/tap_rule.h"

#include "tests/architecture/planted_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoni::architecture {
namespace {

namespace fs = std::filesystem;

// Expected messages are built with `describe` itself, so rewording the message needs no change in
// the cases.
std::string flagged(const std::string &file, int line)
{
    return describe(TapRuleViolation { file, line });
}

TEST(TapRuleCheck, ReportsEachRawTapHandlerThatStatesNoGesturePolicy)
{
    const struct
    {
        const char *name;
        PlantedTree tree;
        std::vector<std::string> reported;
    } cases[] = {
        { "kit taps, watchers with their policy, and the name only in comments, strings and enum values",
            {
                { "app/widgets/AppTapHandler.qml",
                    "import QtQuick\nTapHandler {\n    gesturePolicy: TapHandler.ReleaseWithinBounds\n}\n" },
                { "app/views/quiz/Tile.qml", R"qml(Item {
    // A TapHandler { } here would only watch.
    property string hint: "TapHandler { onTapped: x() }"
    AppTapHandler {
        onTapped: parent.clicked()
    }
    TapHandler {
        acceptedButtons: Qt.BackButton
        gesturePolicy: TapHandler.DragThreshold
    }
    TapHandler
    {
        gesturePolicy
            : TapHandler.WithinBounds
    }
}
)qml" },
                { "tests/app/Probe.qml", "Item { TapHandler { onTapped: x() } }\n" },
                { "app/views/quiz/quiz_pane.cpp", "// TapHandler { onTapped: x() }\n" },
            },
            {} },
        { "a plain tap, one as a property's value, and one that only names the policy in its body",
            {
                { "app/widgets/Row.qml", R"qml(Item {
    TapHandler { onTapped: parent.clicked() }
    underlay: TapHandler {
        enabled: card.done
    }
    TapHandler {
        onTapped: {
            inner.gesturePolicy = TapHandler.WithinBounds;
        }
    }
}
)qml" },
                { "app/views/books/Page.qml", "Item {\n    TapHandler {}\n}\n" },
            },
            {
                flagged("app/views/books/Page.qml", 2),
                flagged("app/widgets/Row.qml", 2),
                flagged("app/widgets/Row.qml", 3),
                flagged("app/widgets/Row.qml", 6),
            } },
    };
    for (const auto &c : cases) {
        // Adds the case's name to a failure, which would otherwise point at the same line for
        // every case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findingsIn(c.tree, checkRawTapHandlers), c.reported);
    }
}

TEST(TapRule, EveryRawTapHandlerInTheAppStatesItsGesturePolicy)
{
    const fs::path sourceRoot(TAVONI_SOURCE_DIR);
    // The check returns nothing for a root without app/, so a wrong `TAVONI_SOURCE_DIR` would pass
    // unnoticed without this assertion.
    ASSERT_TRUE(fs::exists(sourceRoot / "app/widgets/AppTapHandler.qml")) << sourceRoot;
    for (const TapRuleViolation &violation : checkRawTapHandlers(sourceRoot))
        ADD_FAILURE() << describe(violation);
}

} // namespace
} // namespace tavoni::architecture
