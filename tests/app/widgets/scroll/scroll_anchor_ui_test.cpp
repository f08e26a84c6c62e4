/*
 * Checks how marked items are entered in a ScrollAnchorRegistry and how they are measured against
 * the list that scrolls them. An item gives an id and a registry; the registry tells its
 * listeners, and `measure` later looks the id up and returns the anchor's top together with the
 * list's scroll range. The first test computes scroll targets from plain numbers, the next ones
 * follow registrations while ids, registries and items change, and the last ones measure anchors
 * in loaded scenes.
 */
#include "app/widgets/scroll/scroll_anchor.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tavoni {
namespace {

TEST(ScrollAnchorGeometryTest, TheTargetPutsTheAnchorAtTheWantedHeightWithinTheListsEnds)
{
    struct Case
    {
        double anchorTop;
        double maxExtent;
        double target;
    };
    // The list stands at 500 and the anchor is wanted at 48, so the target is 500 + anchorTop -
    // 48, held between 0 and maxExtent: 200 gives 652, -600 gives -148 and becomes 0, 1500 gives
    // 1952 and becomes 1600. When maxExtent is below 0 the start wins.
    const Case cases[] = {
        { 200, 1600, 652 }, // 152 px further down
        { 48, 1600, 500 }, // already there
        { -600, 1600, 0 }, // above the first row
        { 1500, 1600, 1600 }, // below the last
        { 200, -100, 0 }, // content shorter than the list stays at its start
    };
    for (const Case &c : cases) {
        // The target comes from the numbers alone, so the position needs no real flickable.
        const ScrollAnchorGeometry geometry { { nullptr, 500, 0, c.maxExtent }, c.anchorTop, 400 };
        EXPECT_DOUBLE_EQ(geometry.targetFor(48), c.target) << c.anchorTop << " up to " << c.maxExtent;
    }
}

TEST(ScrollAnchorRegistryTest, AListenerHearsEachRegistrationAndMayRemoveItselfWhileItIsTold)
{
    // Locals are destroyed in reverse order, so the anchor goes before the item it is built on,
    // and both go before the registry.
    ScrollAnchorRegistry registry;
    QQuickItem item;
    QStringList heard;
    // Declared ahead of the listener because the lambda needs its own number to remove itself, and
    // that number is known only once `addRegisterListener` returns. The lambda runs later, on a
    // registration, when the value is set.
    int once = 0;
    once = registry.addRegisterListener([&](const QVariant &id) {
        heard << QStringLiteral("once ") + id.toString();
        registry.removeRegisterListener(once);
    });
    const int always
        = registry.addRegisterListener([&](const QVariant &id) { heard << QStringLiteral("always ") + id.toString(); });

    ScrollAnchor first(&item);
    // With no id yet there is nothing to register, so the listeners first hear of "a".
    first.setRegistry(&registry);
    // The first listener removes itself while "a" is being announced, and the second must still be
    // told in that same round. "b" then reaches only the second, and "c" reaches nobody.
    first.setAnchorId(QStringLiteral("a"));
    first.setAnchorId(QStringLiteral("b"));
    registry.removeRegisterListener(always);
    first.setAnchorId(QStringLiteral("c"));

    EXPECT_EQ(
        heard, (QStringList { QStringLiteral("once a"), QStringLiteral("always a"), QStringLiteral("always b") }));
}

// Two registries and three marked items, two of them under one id.
const QByteArray kMarked = R"(
    ScrollAnchorRegistry { id: first; objectName: "first" }
    ScrollAnchorRegistry { id: second; objectName: "second" }
    component Marked: Item {
        property var key: "shared"
        property bool inSecond: false
        ScrollAnchor.anchorId: key
        ScrollAnchor.registry: inSecond ? second : first
    }
    Marked { objectName: "item0" }
    Marked { objectName: "item1" }
    Marked { objectName: "item2"; key: "alone" }
)";

class ScrollAnchorTest : public test::WidgetWindow
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(load(kMarked));
        // The cast gives null both for a missing object and for one of another type, so the single
        // assertion below covers either case.
        first = qobject_cast<ScrollAnchorRegistry *>(findObject("first"));
        second = qobject_cast<ScrollAnchorRegistry *>(findObject("second"));
        ASSERT_TRUE(first && second);
    }

    // Asks only for the ids the steps use, in this fixed order, so expected lists must be written
    // in the order shared, alone, moved.
    QStringList standing(const ScrollAnchorRegistry *registry) const
    {
        QStringList ids;
        for (const char *id : { "shared", "alone", "moved" }) {
            if (registry->isRegistered(QString::fromLatin1(id)))
                ids << QString::fromLatin1(id);
        }
        return ids;
    }

    ScrollAnchorRegistry *first = nullptr;
    ScrollAnchorRegistry *second = nullptr;
};

TEST_F(ScrollAnchorTest, AnItemStandsUnderItsIdWhileItLivesAndFollowsItsIdAndRegistry)
{
    EXPECT_EQ(standing(first), (QStringList { QStringLiteral("shared"), QStringLiteral("alone") }));

    struct Step
    {
        const char *what;
        std::function<void()> act;
        QStringList inFirst;
        QStringList inSecond;
    };
    // The steps build on one another and cannot be reordered: item2 is renamed, then moved under
    // its new name, then left without an id. Deleting item0 keeps "shared" standing through item1,
    // and only the last step clears it.
    const Step steps[] = {
        { "the lone item takes another id", [&] { find("item2")->setProperty("key", QStringLiteral("moved")); },
            { QStringLiteral("shared"), QStringLiteral("moved") }, {} },
        { "it moves to the other registry", [&] { find("item2")->setProperty("inSecond", true); },
            { QStringLiteral("shared") }, { QStringLiteral("moved") } },
        { "an undefined id marks nothing", [&] { find("item2")->setProperty("key", QVariant()); },
            { QStringLiteral("shared") }, {} },
        { "one of two items sharing an id goes", [&] { delete find("item0"); }, { QStringLiteral("shared") }, {} },
        { "the other goes too", [&] { delete find("item1"); }, {}, {} },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Both registries are compared after each step, so an entry left behind in the old
        // registry would show up as well.
        EXPECT_EQ(standing(first), step.inFirst);
        EXPECT_EQ(standing(second), step.inSecond);
    }
}

// A vertical list with margins, scrolled 500 px down, holding marked items directly, inside a sideways list and
// twice under one id (the later one takes its id from the test); one item lies outside any list.
const QByteArray kLists = R"(
    ScrollAnchorRegistry { id: marks; objectName: "anchors" }
    Flickable {
        objectName: "flickable"
        width: 300; height: 400
        contentHeight: 2000; topMargin: 20; bottomMargin: 30
        contentY: 500
        Item { y: 600; width: 10; height: 10; ScrollAnchor.anchorId: "direct"; ScrollAnchor.registry: marks }
        Item { y: 700; ScrollAnchor.anchorId: "twin"; ScrollAnchor.registry: marks }
        Item {
            objectName: "laterTwin"; y: 750
            property var key
            ScrollAnchor.anchorId: key
            ScrollAnchor.registry: marks
        }
        ListView {
            y: 1000; width: 300; height: 40
            orientation: ListView.Horizontal
            model: 3
            delegate: Item {
                width: 120; height: 40
                ScrollAnchor.anchorId: "sideways " + index
                ScrollAnchor.registry: marks
            }
        }
    }
    Item { y: 100; ScrollAnchor.anchorId: "outside"; ScrollAnchor.registry: marks }
)";

using ScrollAnchorMeasureTest = test::WidgetWindow;

TEST_F(ScrollAnchorMeasureTest, AnAnchorIsMeasuredAgainstTheNearestVerticalListAboveIt)
{
    ASSERT_TRUE(load(kLists));
    auto *anchors = qobject_cast<ScrollAnchorRegistry *>(findObject("anchors"));
    ASSERT_TRUE(anchors);
    // The id is set only after loading, which makes this item the later of the two twins whatever
    // order QML created them in. Measuring it by mistake would give 750 - 500 = 250 instead of
    // 200.
    find("laterTwin")->setProperty("key", QStringLiteral("twin"));

    struct Case
    {
        const char *id;
        std::optional<double> top;
    };
    // Each top is the item's y in the content minus the contentY of 500, so "direct" gives 600 -
    // 500 = 100. "sideways 1" takes the y of its horizontal list, 1000 - 500 = 500, because that
    // list is passed over for the vertical one around it.
    const Case cases[] = {
        { "direct", 100 },
        { "twin", 200 }, // the first of two under one id
        { "sideways 1", 500 },
        { "outside", std::nullopt },
        { "unknown", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const std::optional<ScrollAnchorGeometry> geometry = anchors->measure(QString::fromLatin1(c.id));
        ASSERT_EQ(geometry.has_value(), c.top.has_value());
        // An anchor without a vertical list above it, or an unknown id, has no geometry, and the
        // assertion above has already checked that this was expected.
        if (!geometry)
            continue;
        EXPECT_DOUBLE_EQ(geometry->anchorTop, *c.top);
        EXPECT_DOUBLE_EQ(geometry->viewportHeight, 400);
        EXPECT_EQ(geometry->position.flickable, find("flickable"));
        EXPECT_DOUBLE_EQ(geometry->position.pixels, 500);
        // The margins widen the scroll range: it begins at -20, the top margin, and ends at 2000 +
        // 30 - 400 = 1630, the content plus the bottom margin less the viewport.
        EXPECT_DOUBLE_EQ(geometry->position.minExtent, -20);
        EXPECT_DOUBLE_EQ(geometry->position.maxExtent, 1630);
    }
}

TEST_F(ScrollAnchorMeasureTest, ARebuiltListIsMeasuredAtItsNewRowsAtOnce)
{
    ASSERT_TRUE(load(R"(
        ScrollAnchorRegistry { id: marks; objectName: "anchors" }
        ListView {
            objectName: "list"
            anchors.fill: parent
            model: ["a", "b", "c"]
            delegate: Item {
                width: 300; height: 100
                ScrollAnchor.anchorId: modelData
                ScrollAnchor.registry: marks
            }
        })"));
    auto *anchors = qobject_cast<ScrollAnchorRegistry *>(findObject("anchors"));
    ASSERT_TRUE(anchors);
    // Checked before the optional is dereferenced; "c" is the third row of 100 px, so its top is
    // at 200.
    ASSERT_TRUE(anchors->measure(QStringLiteral("c")));
    EXPECT_DOUBLE_EQ(anchors->measure(QStringLiteral("c"))->anchorTop, 200);

    // The rows let go of are deleted later; until then they stand first under the ids the new rows share.
    find("list")->setProperty("model", QStringList { QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b") });
    // No events are drained after the model change, so the old rows may still exist. The new "c"
    // is the first row and gives 0, while the old one would give 200.
    ASSERT_TRUE(anchors->measure(QStringLiteral("c")));
    EXPECT_DOUBLE_EQ(anchors->measure(QStringLiteral("c"))->anchorTop, 0);
}

} // namespace
} // namespace tavoni
