/*
 * Checks when MeasureHeight reports the height of its content and how its own size follows. The
 * QML callback pushes each report into an array on the root, which the tests read after resizing
 * the box or its content. Reports arrive while events are drained, so a new height has to be
 * looked for after `drainEvents`, not straight after the resize.
 */
#include "app/widgets/scroll/measure_height.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QByteArray kMeasured = R"(
    property var reports: []
    MeasureHeight {
        objectName: "measure"
        width: 200
        callback: function(height) { reports.push(height) }
        Rectangle { objectName: "content"; height: 120 }
    }
)";

class MeasureHeightTest : public test::WidgetWindow
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(load(kMeasured));
        measure = qobject_cast<MeasureHeight *>(find("measure"));
        content = find("content");
        ASSERT_TRUE(measure && content);
    }

    QVariantList reports() const { return root->property("reports").toList(); }

    MeasureHeight *measure = nullptr;
    QQuickItem *content = nullptr;
};

TEST_F(MeasureHeightTest, EachSettledHeightIsReportedOnceAfterTheLayoutThatMadeIt)
{
    EXPECT_EQ(reports(), QVariantList { 120.0 }) << "the first layout is reported";
    EXPECT_DOUBLE_EQ(measure->height(), 120);
    EXPECT_DOUBLE_EQ(content->width(), 200) << "the content is laid out at the box's width";

    // Layouts that leave the height as it was tell nothing.
    measure->setWidth(260);
    content->setHeight(120);
    test::drainEvents();
    EXPECT_DOUBLE_EQ(content->width(), 260);
    EXPECT_EQ(reports(), QVariantList { 120.0 });

    content->setHeight(80);
    EXPECT_EQ(reports(), QVariantList { 120.0 }) << "never while the layout is changing";
    test::drainEvents();
    EXPECT_EQ(reports(), (QVariantList { 120.0, 80.0 }));
    EXPECT_DOUBLE_EQ(measure->height(), 80);

    // Both changes fall into one turn, so the 300 in between is not reported, and the settled 80
    // equals the last report.
    content->setHeight(300);
    content->setHeight(80);
    test::drainEvents();
    EXPECT_EQ(reports(), (QVariantList { 120.0, 80.0 })) << "a height that came back within one turn is no change";
}

TEST_F(MeasureHeightTest, AReplacedCallbackHearsOnlyTheHeightsThatFollow)
{
    QList<double> heard;
    // This takes the place of the callback set in QML, which is why the array on the root stays at
    // its first report below.
    measure->setHeightCallback([&](double height) { heard << height; });
    test::drainEvents();
    EXPECT_TRUE(heard.isEmpty()) << "replacing the callback lays out nothing again";

    content->setHeight(40);
    test::drainEvents();
    EXPECT_EQ(heard, QList<double> { 40 });
    EXPECT_EQ(reports(), QVariantList { 120.0 });
}

} // namespace
} // namespace tavoni
