/*
 * Drives the dashboard header as a live QML item and checks what it shows and what it changes. The
 * fixture puts three folders in place and shows a header with chosen inputs; tests then act
 * through providers, item properties, invoked methods or real pointer events, and read the result
 * back from items and providers. Sidebar view, search and sort order live in providers, so the
 * header has to follow them as well as set the last two.
 */
#include "app/providers/lecture_list_view.h"
#include "app/providers/lecture_sort.h"
#include "tests/app/views/dashboard/dashboard_frame_fixture.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace tavoni {
namespace {

using test::spinUntil;

class DashboardHeaderUiTest : public test::DashboardFrameTest
{
protected:
    void SetUp() override
    {
        DashboardFrameTest::SetUp();
        addFolder("f-default", "강의함", true);
        addFolder("f1", "해부학");
        addFolder("f2", "생리학");
    }

    // Passing inputs replaces the default ones altogether, so a caller that still needs compact or
    // availableWidth has to repeat them.
    void showHeader(const QByteArray &inputs = "compact: true; availableWidth: 739")
    {
        show("DashboardHeader { objectName: \"header\"; width: 739; " + inputs + " }");
    }

    QObject *header() const { return scene->find<QObject>("header"); }
    bool shows(const char *name) const
    {
        // An item that was not created counts as not shown, just like a hidden one.
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    QString title() const { return item("headerTitle")->property("text").toString(); }
    QQuickItem *input() const { return item("lectureSearchInput"); }
    QString searchText() { return read(lectureSearchProvider)->text(); }
    // Sets the property directly, so no key events or focus are needed.
    void type(const QString &text) { input()->setProperty("text", text); }
};

TEST_F(DashboardHeaderUiTest, theTrashViewHasNeitherSearchNorSortButStillOffersSelection)
{
    const struct
    {
        const char *view;
        const char *title;
        bool searchAndSort;
    } cases[] = {
        { "all", "전체 강의", true },
        { "f1", "해부학", true },
        { "trash", "휴지통", false },
        { "f-deleted", "전체 강의", true },
    };
    showHeader();
    // Until the folder list is there, the title of f1 falls back to the general one. Waiting for
    // its name keeps the table below from failing on timing.
    ASSERT_TRUE(spinUntil([this] {
        read(sidebarViewProvider)->set(QStringLiteral("f1"));
        return title() == QStringLiteral("해부학");
    }));
    for (const auto &c : cases) {
        read(sidebarViewProvider)->set(QString::fromUtf8(c.view));
        EXPECT_EQ(title(), QString::fromUtf8(c.title)) << c.view;
        EXPECT_EQ(shows("lectureSearchField"), c.searchAndSort) << c.view;
        EXPECT_EQ(shows("sortButton"), c.searchAndSort) << c.view;
        EXPECT_TRUE(shows("selectButton")) << c.view;
        EXPECT_FALSE(shows("selectionCancel")) << c.view;
    }
    // The search field is as wide as 30 % of the header allows.
    EXPECT_EQ(item("lectureSearchField")->width(), 220);
}

TEST_F(DashboardHeaderUiTest, theSelectionBarShowsTheCountAndOnlyTheActionsGiven)
{
    const struct
    {
        const char *inputs;
        QStringList shown;
    } cases[] = {
        { "", { "selectionCancel" } },
        { "canRename: true", { "selectionRename", "selectionCancel" } },
        { "canDelete: true; canMove: true", { "selectionMove", "selectionDelete", "selectionCancel" } },
    };
    for (const auto &c : cases) {
        showHeader(QByteArray("selectionMode: true; selectedCount: 3; ") + c.inputs);
        QStringList shown;
        // The names are tried in this fixed order, and the expected lists have to use the same
        // one. The last four have no place in selection mode and must stay out.
        for (const char *name : { "selectionRename", "selectionMove", "selectionDelete", "selectionCancel",
                 "selectButton", "sortButton", "lectureSearchField", "headerMenuButton" }) {
            if (shows(name))
                shown.append(QString::fromLatin1(name));
        }
        EXPECT_EQ(shown, c.shown) << c.inputs;
        EXPECT_EQ(title(), QStringLiteral("3개 선택")) << c.inputs;
    }

    // The header is held as a plain QObject, so the spy takes the signal by its string signature.
    QSignalSpy exits(header(), SIGNAL(exitSelection()));
    QMetaObject::invokeMethod(item("selectionCancel"), "clicked");
    EXPECT_EQ(exits.size(), 1);
}

TEST_F(DashboardHeaderUiTest, theFieldSetsTheSearchAsTypedAndEmptiesWithTheViewOrTheClearButton)
{
    showHeader();
    type(QStringLiteral(" 세포 "));
    EXPECT_EQ(searchText(), QStringLiteral(" 세포 "));
    EXPECT_TRUE(shows("lectureSearchClear"));

    // Another folder empties the search, and the field follows.
    read(sidebarViewProvider)->set(QStringLiteral("f1"));
    // A search has to be there first, or the empty one after the switch would prove nothing.
    type(QStringLiteral("근육"));
    read(sidebarViewProvider)->set(QStringLiteral("f2"));
    EXPECT_EQ(searchText(), QString());
    EXPECT_EQ(input()->property("text").toString(), QString());
    EXPECT_FALSE(shows("lectureSearchClear"));

    type(QStringLiteral("근육"));
    QMetaObject::invokeMethod(item("lectureSearchClear"), "clicked");
    EXPECT_EQ(searchText(), QString());
    EXPECT_EQ(input()->property("text").toString(), QString());
}

TEST_F(DashboardHeaderUiTest, escapeInTheFieldClearsTheSearchAndLeavesTheField)
{
    showHeader();
    input()->forceActiveFocus();
    type(QStringLiteral("세포"));
    ASSERT_EQ(searchText(), QStringLiteral("세포"));
    ASSERT_TRUE(input()->hasFocus());

    // The event goes straight to the field, so the result does not hinge on a window delivering
    // the key.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(input(), &escape);

    EXPECT_EQ(searchText(), QString());
    EXPECT_EQ(input()->property("text").toString(), QString());
    EXPECT_FALSE(input()->hasFocus());
}

TEST_F(DashboardHeaderUiTest, theNarrowHeaderHasTheMenuButtonAndNoSearchField)
{
    showHeader("showMenuButton: true");
    EXPECT_TRUE(shows("headerMenuButton"));
    EXPECT_FALSE(shows("lectureSearchField"));
    EXPECT_TRUE(shows("sortButton"));
    QSignalSpy opens(header(), SIGNAL(openSidebar()));
    QMetaObject::invokeMethod(item("headerMenuButton"), "clicked");
    EXPECT_EQ(opens.size(), 1);
}

TEST_F(DashboardHeaderUiTest, theSortMenuChecksTheCurrentOrderAndAppliesTheOneChosen)
{
    showHeader();
    // The menu's rows exist while it is closed, under its content item.
    QQuickItem *menu
        = scene->root->findChild<QObject *>(QStringLiteral("sortMenu"))->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(menu);
    // Lists the rows whose mark is selected, so a second mark left on after a change would show up
    // as well as a missing one.
    const auto checked = [menu] {
        QStringList names;
        for (const char *name : { "sortEntry_newest", "sortEntry_oldest", "sortEntry_title", "sortEntry_lastOpened" }) {
            QQuickItem *entry = findIn(menu, QString::fromLatin1(name));
            QQuickItem *mark = entry ? findIn(entry, QStringLiteral("sortCheck")) : nullptr;
            if (mark && mark->property("selected").toBool())
                names.append(QString::fromLatin1(name));
        }
        return names;
    };
    EXPECT_EQ(checked(), QStringList({ "sortEntry_newest" }));

    // Invoking choose on the row takes the place of a click, which would need the menu open.
    QMetaObject::invokeMethod(findIn(menu, QStringLiteral("sortEntry_title")), "choose");
    EXPECT_EQ(read(lectureSortProvider)->state(), LectureSort::title);
    EXPECT_EQ(checked(), QStringList({ "sortEntry_title" }));
}

TEST_F(DashboardHeaderUiTest, theSortMenuOpensInsideTheWindowWithoutItsHintOverIt)
{
    showHeader();
    // The header fills the window, so the sort button sits near its right edge.
    QQuickWindow window;
    // Hover and clicks are delivered by a window, so the scene's root is moved into a real one.
    scene->root->setParentItem(window.contentItem());
    window.resize(739, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QQuickItem *button = item("sortButton");
    QObject *hint = button->findChild<QObject *>(QStringLiteral("toolTip"));
    ASSERT_TRUE(hint);
    QObject *menu = scene->root->findChild<QObject *>(QStringLiteral("sortMenu"));
    // Scene coordinates are those of the window, which is what QTest's mouse functions take.
    const QPoint onButton = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();

    QTest::mouseMove(&window, onButton);
    // The hint has to be up before the click; otherwise its absence at the end would say nothing.
    ASSERT_TRUE(spinUntil([&] { return hint->property("visible").toBool(); })) << "the hint shows on a resting pointer";
    QTest::mouseClick(&window, Qt::LeftButton, {}, onButton);
    ASSERT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }));
    QQuickItem *rows = menu->property("contentItem").value<QQuickItem *>();
    const QRectF shown = rows->mapRectToScene(QRectF(0, 0, rows->width(), rows->height()));
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), window.width());
    EXPECT_EQ(menu->property("width").toDouble(), menu->property("implicitWidth").toDouble())
        << "the window's edge does not squeeze the menu";
    EXPECT_FALSE(hint->property("visible").toBool()) << "the hint would cover the first order";
    // The window is local to the test while the root belongs to the fixture's scene, so they part
    // before the window is destroyed.
    scene->root->setParentItem(nullptr);
}

} // namespace
} // namespace tavoni
