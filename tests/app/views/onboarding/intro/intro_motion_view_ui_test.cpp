/*
 * Plays the intro's QML view offscreen and checks which scene, header and buttons show at given
 * moments. Two clocks are at work: playFor moves the scene timers by hand and then lets real time
 * pass, so the animations started by a scene change can finish before anything is looked at.
 * Window size picks the wide or the narrow layout.
 */
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"

#include <QSignalSpy>

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

/// The intro's view offscreen on hand-moved time; its animations run on their own clock and are let finish.
class IntroMotionViewTest : public test::WidgetWindow
{
protected:
    QQuickItem *show(QSize size)
    {
        QQuickItem *root = load(R"(IntroMotionView { objectName: "intro"; anchors.fill: parent })", size);
        // A failed load gives null, which the tests assert on before they touch the view.
        return root ? find("intro") : nullptr;
    }
    void playFor(std::chrono::milliseconds time)
    {
        // Scene time has to move first: it starts the animations that the 900 ms of real time then
        // let finish.
        manual.advance(std::chrono::duration_cast<time::Micros>(time));
        test::spinUntil([] { return false; }, 900ms);
    }
    bool shown(const char *name) const
    {
        const QQuickItem *item = find(name);
        // Opacity counts as well, since an item faded to 0 is still visible to Qt.
        return item && item->isVisible() && item->opacity() > 0;
    }

    async::ManualTime manual;
};

TEST_F(IntroMotionViewTest, a_wide_window_morphs_the_charts_on_one_canvas)
{
    QQuickItem *intro = show(QSize(1280, 720));
    ASSERT_TRUE(intro);
    // The first scene lasts 3,500 ms, so this lands at the start of the second chart.
    playFor(3500ms);

    EXPECT_TRUE(shown("introWideScene"));
    EXPECT_FALSE(shown("introNarrowScene"));
    EXPECT_EQ(findAllVisible("introBarRow").size(), 7);
    EXPECT_TRUE(shown("introSkip"));
    saveScreenshot("intro_wide_chart");
}

TEST_F(IntroMotionViewTest, the_closing_scene_keeps_the_header_and_starting_ends_the_intro_once)
{
    QQuickItem *intro = show(QSize(800, 900));
    ASSERT_TRUE(intro);
    // The signal is looked up by name, because QQuickItem, the type held here, has no `finished`
    // member to point to.
    QSignalSpy finished(intro, SIGNAL(finished()));
    const double skipTop = find("introSkip")->mapToScene(QPointF(0, 0)).y();
    // The first three scenes add up to 9,000 ms, which is exactly when the closing one begins.
    playFor(3500ms + 2500ms + 3000ms);

    EXPECT_TRUE(shown("introNarrowScene"));
    EXPECT_TRUE(shown("introStart"));
    EXPECT_FALSE(shown("introSkip")) << "hidden on the closing scene";
    EXPECT_DOUBLE_EQ(find("introSkip")->mapToScene(QPointF(0, 0)).y(), skipTop) << "the header does not move";
    saveScreenshot("intro_final");

    click(find("introStart"));
    // Clicks where the hidden skip button sits; the intro has already ended, so the count must
    // stay at one.
    click(find("introSkip"));
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(IntroMotionViewTest, watching_again_returns_to_the_first_chart)
{
    QQuickItem *intro = show(QSize(800, 900));
    ASSERT_TRUE(intro);
    playFor(3500ms + 2500ms + 3000ms);
    ASSERT_TRUE(shown("introReplay"));

    click(find("introReplay"));
    // Only real time passes here. Scene time stands still, so the first chart can't move on while
    // the animations finish.
    test::spinUntil([] { return false; }, 900ms);
    EXPECT_TRUE(shown("introSkip"));
    EXPECT_FALSE(shown("introStart"));
}

} // namespace
} // namespace tavoni
