/*
 * Opens the menu of a lecture from its header buttons and checks that the layout around a button
 * decides the menu's form: a drop-down on a wide screen, a sheet on a phone. The fixture puts one
 * lecture into a hand-fed list, waits until the list has it and then loads both buttons inside one
 * layout scope. Tests set the scope's layout before they click, and look for the opened popup's
 * items in the window.
 */
#include "app/providers/lecture_list_provider.h"
#include "app/theme/app_icons.h"
#include "app/views/detail/layout/detail_layout.h"
#include "tests/app/providers/hand_lecture_list.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QFont>

namespace tavoni {
namespace {

using test::spinUntil;

// Holds the list as a base class because bases are built in order and before members. The list
// therefore exists when WidgetWindow's constructor is given the overrides made from it, and is
// destroyed after that window.
struct HeldList
{
    test::HandLectureList list;
};

state::Overrides listedBy(test::HandLectureList &list)
{
    state::Overrides overrides;
    list.addTo(overrides);
    return overrides;
}

// The two header buttons of a lecture screen over a list holding the finished lecture "t1" ("세포 주기").
class LectureMenuButtonUiTest : private HeldList, public test::WidgetWindow
{
protected:
    LectureMenuButtonUiTest()
        : WidgetWindow(listedBy(list))
    {
    }

    void SetUp() override
    {
        container.read(lectureListProvider);
        Lecture lecture;
        lecture.id = QStringLiteral("t1");
        lecture.title = QStringLiteral("세포 주기");
        lecture.status = QStringLiteral("completed");
        list.show({ lecture });
        // The buttons know their lecture only by its id, so the list must hold it before they are
        // loaded.
        ASSERT_TRUE(spinUntil([this] { return container.read(lectureListProvider)->hasValue(); }));
        ASSERT_TRUE(load(R"(
            DetailLayoutScope {
                objectName: "scope"
                anchors.fill: parent
                LectureMenuButton { objectName: "phoneMenu"; x: 560; y: 8; lectureId: "t1" }
                LectureMenuButton { objectName: "wideMenu"; x: 500; y: 8; lectureId: "t1"; minimumSize: 32 }
            })",
            QSize(640, 600)));
    }

    void layOut(DetailShape shape, double width)
    {
        // Only the scope's value changes, never the window, so the phone test runs at the same 640
        // pixels as the wide one and the shape alone makes the difference.
        find("scope")->setProperty("layout", QVariant::fromValue(DetailLayout { shape, width, 0 }));
    }
};

TEST_F(LectureMenuButtonUiTest, TheButtonIsAToolTippedMenuIconAtTheSizeItsHeaderGivesIt)
{
    // The phone button sets no minimum size and gets 44; the wide one asks for 32. The icon stays
    // at 22 pixels in both.
    for (const auto &[name, size] : { std::pair("phoneMenu", 44.0), std::pair("wideMenu", 32.0) }) {
        SCOPED_TRACE(name);
        QQuickItem *button = find(name);
        EXPECT_EQ(button->width(), size);
        EXPECT_EQ(button->height(), size);
        QQuickItem *icon = findIn(button, "lectureMenuIcon");
        EXPECT_EQ(icon->property("text").toString(), AppIcons::more());
        EXPECT_EQ(icon->property("font").value<QFont>().pixelSize(), 22);
        EXPECT_EQ(button->findChild<QObject *>(QStringLiteral("lectureMenuTooltip"))->property("text").toString(),
            QStringLiteral("더 보기"));
    }
}

TEST_F(LectureMenuButtonUiTest, AWideScreenDropsTheMenuFromTheButtonWhichGetsTheFocusBackAndTextSizeOpensItsSheet)
{
    layOut(DetailShape::wideOpen, 640);
    QQuickItem *button = find("wideMenu");
    click(button);
    QQuickItem *textSize = openedPopupItem("menuEntry0");
    ASSERT_TRUE(textSize);
    // Both points are in scene coordinates: the button starts at 8 and is 32 high, so the first
    // entry has to start at 40 or lower.
    EXPECT_GE(textSize->mapToScene(QPointF(0, 0)).y(), button->mapToScene(QPointF(0, button->height())).y());
    EXPECT_TRUE(findInWindow("menuDivider")) << "the trash entry is set apart";

    press(Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([button] { return button->hasActiveFocus(); })) << "a dismissed menu gives the focus back";

    click(button);
    // The entry is looked up again, as the item from the first opening may be gone once that menu
    // has closed.
    textSize = openedPopupItem("menuEntry0");
    ASSERT_TRUE(textSize);
    click(textSize);
    QQuickItem *title = openedPopupItem("sheetTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("글자 크기"));
    EXPECT_TRUE(findInWindow("readingScaleSlider"));
}

TEST_F(LectureMenuButtonUiTest, APhoneScreenOffersTheMenuAsASheetTitledWithTheLecture)
{
    layOut(DetailShape::phone, 640);
    QQuickItem *button = find("phoneMenu");
    click(button);
    QQuickItem *title = openedPopupItem("sheetTitle");
    ASSERT_TRUE(title);
    // The button was given only the id "t1", so this title must have come from the list.
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("세포 주기"));
    // Entries are numbered from 0, so finding number 5 shows that there are at least six.
    EXPECT_TRUE(findInWindow("sheetEntry5")) << "text size, width, rename, folder, export and trash";
    press(Qt::Key_Escape);
}

} // namespace
} // namespace tavoni
