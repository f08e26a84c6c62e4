/*
 * Drives the detail screen's bars as real QML items in a window, with clicks, drags and property
 * changes, and reads the outcome from the items, from signal spies and from the navigation,
 * tab-top and preference objects behind them. The wide tests load one shared harness and set the
 * split's layout by hand; the phone test builds its own small page. Anything that slides or
 * scrolls is waited for with spinUntil, because its end state is not there when the triggering
 * call returns.
 */
#include "tests/app/widgets/widget_window.h"

#include "app/providers/layout/layout_state.h"
#include "app/providers/navigation_state.h"
#include "app/providers/tab_top/tab_top_notifier.h"
#include "app/views/detail/layout/detail_layout.h"
#include "platform/state/container.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace tavoni {
namespace {

const QString widthKey = QStringLiteral("detail_pane_width_px");

// The overrides make the run write its pane settings to `stored`, so the object passed in must
// outlive the window's container.
state::Overrides storingPane(prefs::Preferences &stored)
{
    state::Overrides overrides;
    withLoadedLayout(overrides, stored, std::nullopt);
    return overrides;
}

// The wide chrome as a lecture screen stacks it: the header over the split, the reading tab bar over the reading
// side, the study tab bar in the pane.
const QByteArray wideHarness = R"(
    Column {
        anchors.fill: parent
        WideDetailHeader {
            objectName: "header"
            width: parent.width
            title: "선형대수 3강: 고유값과 고유벡터"
            subtitle: "2026. 12. 15. · 1시간 15분"
            folderLabel: "수학"
            folderTappable: true
            paneOpen: true
            trailing: Component {
                Text { text: "⋮"; font.pixelSize: 20; width: 32; horizontalAlignment: Text.AlignHCenter }
            }
        }
        Rectangle { width: parent.width; height: 0.5; color: AppColors.border }
        WideSplit {
            objectName: "split"
            width: parent.width
            height: parent.height - 45
            readingSide: Component {
                Column {
                    WideNotesTabBar { width: parent.width; lectureId: "L1" }
                    Rectangle { width: parent.width; height: 600; color: AppColors.background }
                }
            }
            pane: Component {
                Column {
                    WideChatTabBar { objectName: "chatBar"; width: parent.width; chatSelected: true }
                    Rectangle { width: parent.width; height: 600; color: AppColors.surface }
                }
            }
        }
    }
)";

// Made before the window, whose run stores the pane in it.
struct StoredPreferences
{
    prefs::MemoryPreferences stored;
};

// The order of the bases matters. StoredPreferences comes first, so `stored` is constructed before
// storingPane() receives it and destroyed after the window that writes to it. Swapped, the
// constructor would pass on an object whose lifetime has not begun.
class DetailBarsUiTest : protected StoredPreferences, public test::WidgetWindow
{
protected:
    DetailBarsUiTest()
        : WidgetWindow(storingPane(stored))
    {
    }

    NavigationNotifier &navigation() { return *container.read(navigationProvider); }
    TabTopNotifier &tabTop() { return *container.read(tabTopProvider); }

    // Does the layout decision's part for the split. The body width is read from the split at the
    // time of the call, so the harness must be loaded and sized first; a later resize needs
    // another call.
    static void setLayout(QQuickItem *split, DetailShape shape, double paneWidth)
    {
        split->setProperty("layout", QVariant::fromValue(DetailLayout { shape, split->width(), paneWidth }));
    }
};

// The expected flags follow the header's width rule: at 800 the subtitle no longer fits, and at a
// scale of 1.2 the folder name would need 840. The folder chip itself stays in every row, so the
// folder can still be tapped when its name is gone.
TEST_F(DetailBarsUiTest, TheHeaderDropsTheSubtitleThenTheFolderNameAsItNarrowsOrTheTextGrows)
{
    ASSERT_TRUE(load(wideHarness, QSize(1280, 800)));
    QQuickItem *header = find("header");
    ASSERT_TRUE(header);
    const struct
    {
        double width;
        double scale;
        bool subtitle;
        bool folderLabel;
    } cases[] = {
        { 1280, 1, true, true },
        { 800, 1, false, true },
        { 800, 1.2, false, false },
    };
    for (const auto &c : cases) {
        header->setWidth(c.width);
        header->setProperty("textScale", c.scale);
        // Changed properties reach the items through the event loop, so it is drained before
        // visibility is read.
        test::drainEvents();
        EXPECT_EQ(find("headerSubtitle")->isVisible(), c.subtitle) << c.width << " @" << c.scale;
        EXPECT_EQ(find("headerFolderLabel")->isVisible(), c.folderLabel) << c.width << " @" << c.scale;
        EXPECT_TRUE(find("headerFolderChip")->isVisible());
    }

    // The signal is named by string because the header is held as a plain QQuickItem, which has no
    // member pointer for it; the spy finds it through the object's own meta-object.
    QSignalSpy folderTaps(header, SIGNAL(folderTapped()));
    click(find("headerFolderChip"));
    EXPECT_EQ(folderTaps.count(), 1);
    header->setProperty("folderTappable", false);
    click(find("headerFolderChip"));
    EXPECT_EQ(folderTaps.count(), 1) << "no tap without a handler";

    QSignalSpy toggles(header, SIGNAL(togglePane()));
    click(find("headerPaneToggle"));
    EXPECT_EQ(toggles.count(), 1);
    header->setProperty("paneOpen", false);
    EXPECT_EQ(find("headerPaneToggle")->property("tooltip").toString(), QStringLiteral("채팅 칸 펴기 (Ctrl+\\)"));
}

// A fresh lecture starts on the glance, so the first click on the notes tab is a real switch and
// leaves the nonce at 0. The second click finds the tab already selected and raises it to 1, which
// is how a request for the top is told from a selection.
TEST_F(DetailBarsUiTest, ARetapOfTheSelectedWideTabAsksForItsTopAFirstTapOnlySelects)
{
    ASSERT_TRUE(load(wideHarness, QSize(1280, 800)));
    QQuickItem *split = find("split");
    setLayout(split, DetailShape::wideOpen, 400);
    QQuickItem *bar = find("wideNotesTabBar");
    ASSERT_TRUE(bar);
    // Clicks go to positions in the window, so the pane has to stop sliding before any tab is
    // aimed at.
    ASSERT_TRUE(test::spinUntil([&] { return split->property("fullyOpen").toBool(); }));
    saveScreenshot("bars-wide-open");

    QQuickItem *notes = findIn(bar, "tab2");
    ASSERT_TRUE(notes);
    click(notes);
    EXPECT_EQ(navigation().state().forLecture(QStringLiteral("L1")).readTab, ReadTab::notes);
    EXPECT_EQ(tabTop().nonce(), 0);

    click(notes);
    EXPECT_EQ(tabTop().nonce(), 1);
    EXPECT_EQ(tabTop().tab(), TabTopTarget::notes);
    EXPECT_EQ(tabTop().lectureId(), QStringLiteral("L1"));

    QQuickItem *chatBar = find("chatBar");
    QSignalSpy quiz(chatBar, SIGNAL(quiz()));
    QSignalSpy chat(chatBar, SIGNAL(chat()));
    click(findIn(chatBar, "tab1"));
    click(findIn(chatBar, "tab0"));
    EXPECT_EQ(quiz.count(), 1);
    EXPECT_EQ(chat.count(), 1);
    EXPECT_EQ(tabTop().nonce(), 1) << "the study tabs never ask for a top";
}

// Being fully open and being visible are separate states. The signal reports true once the slide
// out has ended, and false as soon as folding starts, while the box is still on screen and
// shrinking.
TEST_F(DetailBarsUiTest, ThePaneSlidesOutAtItsLastWidthAndTheHandleIsThereOnlyWhileFullyOpen)
{
    ASSERT_TRUE(load(wideHarness, QSize(1280, 800)));
    QQuickItem *split = find("split");
    QSignalSpy fullyOpen(split, SIGNAL(paneFullyOpen(bool)));
    setLayout(split, DetailShape::wideOpen, 420);
    QQuickItem *handle = findIn(split, "paneResizeHandle");
    QQuickItem *box = find("paneBox");
    ASSERT_TRUE(handle && box);
    ASSERT_TRUE(test::spinUntil([&] { return fullyOpen.count() == 1; }));
    EXPECT_TRUE(fullyOpen.at(0).at(0).toBool());
    EXPECT_TRUE(handle->isVisible());
    // The handle starts 5 to the left of the pane's edge, which lies at 1280 - 420 = 860.
    EXPECT_DOUBLE_EQ(handle->x(), 1280 - 420 - 5);
    EXPECT_DOUBLE_EQ(box->width(), 420);

    // A folded layout gives the pane no width; the sliding pane keeps its own.
    setLayout(split, DetailShape::wideCollapsed, 0);
    ASSERT_EQ(fullyOpen.count(), 2);
    EXPECT_FALSE(fullyOpen.at(1).at(0).toBool());
    EXPECT_FALSE(handle->isVisible());
    // Catches the slide halfway. The box is already narrower than 420 while its content is still
    // laid out at 420, so the content does not reflow on each step.
    ASSERT_TRUE(test::spinUntil([&] { return box->width() > 0 && box->width() < 420; }));
    EXPECT_DOUBLE_EQ(box->childItems().at(0)->width(), 420);
    ASSERT_TRUE(test::spinUntil([&] { return !box->isVisible(); }));
    EXPECT_DOUBLE_EQ(find("readingSide")->width(), 1280);
    // The end of the slide adds no second false: one open and one fold give two signals in all.
    EXPECT_EQ(fullyOpen.count(), 2);
}

// The pointer goes 40 to the left in four steps, and the pane lies on the right, so it widens from
// 400 to 440. That is below the bound of 560 for a body of 1280, so no clamping takes part. Only
// the release writes to the preferences, which spares a write for each move.
TEST_F(DetailBarsUiTest, DraggingTheHandleStoresWhereItEndsAndADoubleTapStoresTheDefault)
{
    ASSERT_TRUE(load(wideHarness, QSize(1280, 800)));
    QQuickItem *split = find("split");
    setLayout(split, DetailShape::wideOpen, 400);
    ASSERT_TRUE(test::spinUntil([&] { return split->property("fullyOpen").toBool(); }));
    const QPoint at = centreOf(findIn(split, "paneResizeHandle"));

    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, at);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(&window, at - QPoint(10 * step, 0));
    EXPECT_FALSE(stored.getDouble(widthKey)) << "a move stores nothing";
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at - QPoint(40, 0));
    EXPECT_EQ(stored.getDouble(widthKey), 440);

    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(stored.getDouble(widthKey), 360);
}

TEST_F(DetailBarsUiTest, SixPillsOnAPhoneFadeUntilTheRowEndsAndTheQuizPillIsBroughtIntoView)
{
    ASSERT_TRUE(load(R"(
        Rectangle {
            width: 360; height: 800; color: AppColors.background
            AppTabBarOverlay { id: pastChats; icon: AppIcons.chats; key: "pastChats"; tooltip: "지난 채팅 보기" }
            AppTabBarOverlay { id: toc; icon: AppIcons.menu; key: "toc"; tooltip: "목차" }
            PhonePillBar { width: parent.width; lectureId: "L1"; chatOverlay: pastChats; tocTabOverlay: toc }
        }
    )",
        QSize(1280, 800)));
    QQuickItem *row = find("pillRow");
    ASSERT_TRUE(row);
    test::drainEvents();
    EXPECT_TRUE(find("pillFade")->isVisible());
    EXPECT_TRUE(find("toc")->isVisible());
    saveScreenshot("bars-phone-pills");

    // The selection comes from the navigation and not from a press, so this also shows that the
    // row follows it. The quiz is the last pill; centring it would scroll past the end, so the row
    // stops at contentWidth less its own width, where the fade goes away.
    navigation().selectStudy(QStringLiteral("L1"), StudySubTab::quiz);
    const double end = row->property("contentWidth").toDouble() - row->width();
    ASSERT_GT(end, 0) << "six pills overflow a phone's width";
    ASSERT_TRUE(test::spinUntil([&] { return qAbs(row->property("contentX").toDouble() - end) < 0.5; }));
    EXPECT_FALSE(find("pillFade")->isVisible());

    // The chat pill's page puts the past chats button where the contents button stood.
    QQuickItem *bar = find("phonePillBar");
    QSignalSpy pressed(bar, SIGNAL(pressed(int)));
    click(find("phone_pill_chat"));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_TRUE(navigation().state().forLecture(QStringLiteral("L1")).onStudy);
    EXPECT_TRUE(find("pastChats")->isVisible());
    // Accepts both a contents button that can no longer be found and one that is there but hidden.
    EXPECT_FALSE(find("toc") && find("toc")->isVisible());
    saveScreenshot("bars-phone-chat");
}

} // namespace
} // namespace tavoni
