/*
 * Tests the drawer as it is drawn and clicked in a phone-sized window. The tests feed the panel's
 * model with a tree and notes, open the drawer through the navigation state, and then read the
 * list's row items or send clicks. Results are read back from the navigation and section jump
 * providers. The drawer slides in, so positions and clicks are only reliable once showTree has
 * seen it come to rest.
 */
#include "app/providers/navigation_state.h"
#include "app/views/detail/toc/toc_model.h"
#include "tests/app/views/detail/toc/toc_fixture.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// A phone-shaped detail screen's reading area with a video lecture's table of contents over it (a video lecture, so
// a tap needs no audio player).
class TocPanelUiTest : public test::WidgetWindow
{
protected:
    TocPanelUiTest()
    {
        load(R"(
            DetailLayoutScope {
                anchors.fill: parent
                Rectangle { objectName: "readingArea"; anchors.fill: parent; color: "#f0f0f0" }
                LectureTocPanel { objectName: "panel"; anchors.fill: parent; lectureId: "L1"; isYoutube: true }
            }
        )",
            QSize(420, 640));
        // The model starts without a tree, so a test that does not call showTree begins with the
        // majors unknown.
        toc = find("panel")->property("toc").value<TocModel *>();
    }

    NavigationNotifier *navigation() { return container.read(navigationProvider); }
    QQuickItem *drawerPanel() { return findIn(find("panel"), "drawerPanel"); }
    /// The rows the list made, in order.
    QList<QQuickItem *> rows()
    {
        QList<QQuickItem *> found;
        // The list's content item may hold children other than rows, so only the two row names are
        // kept.
        for (QQuickItem *item : find("tocList")->property("contentItem").value<QQuickItem *>()->childItems()) {
            const QString name = item->objectName();
            if (name == "tocMajorRow" || name == "tocSubsectionRow")
                found.append(item);
        }
        // Child order follows creation and not position, so the rows are sorted by y to match what
        // is seen from top to bottom.
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        return found;
    }
    // Returns void because the fatal assertion inside needs it. A failure there leaves only this
    // helper, and the calling test goes on.
    void showTree()
    {
        toc->setMajors({ .value = AsyncListValue::items }, test::tocMajors());
        toc->setNotes(test::tocNotes());
        navigation()->selectRead("L1", ReadTab::notes);
        navigation()->openToc("L1");
        // Settled once the panel stands fully inside the window's right edge.
        ASSERT_TRUE(test::spinUntil([this] {
            // With a window 420 wide and a panel of 330 this is reached at x = 90.
            return drawerPanel()->mapToScene({ 0, 0 }).x() == window.width() - drawerPanel()->width();
        }));
    }

    TocModel *toc = nullptr;
};

TEST_F(TocPanelUiTest, NoDrawerExistsWhileTheTreeIsUnknownOrEmpty)
{
    navigation()->selectRead("L1", ReadTab::notes);
    // The drawer is marked open from here on, so in the checks below only the state of the tree
    // decides whether the panel is visible.
    navigation()->openToc("L1");
    EXPECT_FALSE(find("panel")->isVisible()) << "tree still loading";
    toc->setMajors({ .value = AsyncListValue::empty }, {});
    EXPECT_FALSE(find("panel")->isVisible()) << "empty tree";
    toc->setMajors({ .value = AsyncListValue::items }, test::tocMajors());
    EXPECT_TRUE(find("panel")->isVisible());
}

TEST_F(TocPanelUiTest, TheDrawerListsNumberedEntriesDimsWhatTheNotesCannotShowAndATapClosesIt)
{
    showTree();
    EXPECT_EQ(drawerPanel()->width(), 330);
    const QList<QQuickItem *> shown = rows();
    ASSERT_EQ(shown.size(), 5);
    const struct
    {
        const char *label;
        const char *time;
        // Only the third major is dimmed, since the notes have no heading for it.
        double opacity;
    } expected[] = {
        { "1. 극한", "", 1 },
        { "1-1. 정의", "00:01", 1 },
        { "1-2. 성질", "00:30", 1 },
        { "2. 미분", "01:00", 1 },
        { "3. 적분", "02:00", 0.4 },
    };
    for (int i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i]->property("label").toString(), QString::fromUtf8(expected[i].label)) << i;
        EXPECT_EQ(shown[i]->property("time").toString(), QString::fromUtf8(expected[i].time)) << i;
        EXPECT_DOUBLE_EQ(shown[i]->opacity(), expected[i].opacity) << i;
    }
    for (int i = 0; i < shown.size(); ++i) {
        // Measured from the row's own left edge, so the drawer's place in the window has no
        // influence.
        const double indent = findIn(shown[i], "tocRowTitle")->mapToItem(shown[i], { 0, 0 }).x();
        EXPECT_EQ(indent, shown[i]->property("isMajor").toBool() ? 16 : 32) << "subsections stand indented " << i;
    }
    saveScreenshot("toc-panel");

    // The dimmed row is clicked first, while no jump has been published; after a successful tap
    // the check for an empty jump could no longer hold.
    click(shown[4]);
    // Lets queued events run, so that a reaction arriving late would still be noticed by the
    // checks that follow.
    test::drainEvents();
    EXPECT_TRUE(navigation()->state().forLecture("L1").tocOpen) << "a dimmed entry does not react";
    EXPECT_FALSE(container.read(sectionJumpProvider)->state());

    click(shown[2]);
    ASSERT_TRUE(test::spinUntil([this] { return container.read(sectionJumpProvider)->state().has_value(); }));
    EXPECT_EQ(container.read(sectionJumpProvider)->state()->seconds, 30);
    EXPECT_FALSE(navigation()->state().forLecture("L1").tocOpen);
}

TEST_F(TocPanelUiTest, ATapBesideTheOpenDrawerClosesIt)
{
    showTree();
    // The settled drawer begins at x = 90, so x = 20 lies beside it, over the reading area.
    click(QPoint(20, 300));
    EXPECT_TRUE(test::spinUntil([this] { return !navigation()->state().forLecture("L1").tocOpen; }));
}

} // namespace
} // namespace tavoni
