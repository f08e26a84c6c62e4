/*
 * Opens the action menu over a small scene and checks what its future answers: the chosen entry's
 * value, or an invalid QVariant when the menu is dismissed or its anchor has no window. The
 * fixture supplies one scene, one list of entries and the helpers that open the menu and wait for
 * its answer. A test first opens the menu, then sends clicks or keys, and only then waits, because
 * the future finishes as a result of that input.
 */
#include "app/theme/app_icons.h"
#include "app/widgets/app_action_menu.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QTest>

namespace tavoni {
namespace {

using test::spinUntil;

class ActionMenuUiTest : public test::WidgetWindow
{
protected:
    ActionMenuUiTest()
    {
        // The two anchors differ only in height on the screen: one ends at y 72 with room below
        // it, the other at y 452, so that the menu has to open upwards.
        load("Item { objectName: \"screen\"; anchors.fill: parent\n"
             "  TextInput { objectName: \"editor\"; width: 200; height: 30; focus: true }\n"
             "  Rectangle { objectName: \"topAnchor\"; x: 400; y: 40; width: 32; height: 32 }\n"
             "  Rectangle { objectName: \"bottomAnchor\"; x: 400; y: 420; width: 32; height: 32 }\n"
             "  Item { objectName: \"fallback\"; activeFocusOnTab: true }\n"
             "}");
        // Active focus is forced so that a test can see it leave the editor while the menu is open
        // and come back afterwards.
        find("editor")->forceActiveFocus();
    }

    // The order matters: an entry's index is part of its object name, so the last one is
    // "menuEntry3" in the menu and "sheetEntry3" in the sheet. Entries 1 and 2 carry true and
    // false as their last field and serve as the on and off pair.
    static QList<AppMenuEntry> entries()
    {
        return {
            { iconGlyph(IconRole::edit), QStringLiteral("이름 바꾸기"), QStringLiteral("rename"), false, false,
                std::nullopt },
            { iconGlyph(IconRole::check), QStringLiteral("넓게 보기"), QStringLiteral("wide"), false, false, true },
            { iconGlyph(IconRole::check), QStringLiteral("글자 크기"), QStringLiteral("size"), false, false, false },
            { iconGlyph(IconRole::warning), QStringLiteral("휴지통으로 이동"), QStringLiteral("trash"), true, true,
                std::nullopt },
        };
    }

    async::Future<QVariant> openAt(const char *anchor, bool popup = true)
    {
        return showAppActionMenu(
            find(anchor), find("screen"), entries(), find("fallback"), QStringLiteral("강의"), popup);
    }

    QQuickItem *shown(const char *name) { return openedPopupItem(name); }

    QVariant answer(const async::Future<QVariant> &future)
    {
        // This is an EXPECT because the ASSERT macros return without a value and so do not compile
        // in a function that returns one.
        EXPECT_TRUE(spinUntil([&] { return future.isFinished(); }));
        return future.result();
    }
};

TEST_F(ActionMenuUiTest, ChoosingAnEntryAnswersItsValue)
{
    const async::Future<QVariant> result = openAt("topAnchor");
    QQuickItem *rename = shown("menuEntry0");
    ASSERT_TRUE(rename);
    // The anchor starts at y 40 and is 32 high, so with a gap of at least 4 the first entry begins
    // at y 76 or lower.
    EXPECT_GE(rename->mapToScene(QPointF(0, 0)).y(), 40 + 32 + 4) << "opens below an anchor with room under it";
    click(rename);
    EXPECT_EQ(answer(result), QVariant(QStringLiteral("rename")));
}

TEST_F(ActionMenuUiTest, DismissedMenuAnswersNoneAndGivesTheFocusBack)
{
    // Key_unknown is never pressed; it only marks the round that clicks outside. The second round
    // also relies on the first having given the focus back.
    for (Qt::Key key : { Qt::Key_Escape, Qt::Key_unknown }) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "escape" : "click outside");
        ASSERT_TRUE(find("editor")->hasActiveFocus());
        const async::Future<QVariant> result = openAt("bottomAnchor");
        QQuickItem *first = shown("menuEntry0");
        ASSERT_TRUE(first);
        EXPECT_LT(first->mapToScene(QPointF(0, 0)).y(), 420) << "no room below: opens above the anchor";
        EXPECT_FALSE(find("editor")->hasActiveFocus()) << "the menu holds the focus while open";
        if (key == Qt::Key_Escape)
            press(key);
        else
            click(QPoint(20, 300));
        EXPECT_FALSE(answer(result).isValid());
        // The answer can arrive before the focus has moved back, so pending events run before it
        // is read.
        test::drainEvents();
        EXPECT_TRUE(find("editor")->hasActiveFocus());
    }
}

TEST_F(ActionMenuUiTest, OnOffEntriesKeepTheirLabelsAligned)
{
    const async::Future<QVariant> result = openAt("topAnchor");
    QQuickItem *on = shown("menuEntry1");
    QQuickItem *off = findInWindow("menuEntry2");
    ASSERT_TRUE(on && off);
    EXPECT_DOUBLE_EQ(on->mapToScene(QPointF(0, 0)).x(), off->mapToScene(QPointF(0, 0)).x());
    EXPECT_TRUE(findInWindow("menuDivider")) << "the entry marked with a divider gets one above it";
    press(Qt::Key_Escape);
    answer(result);
}

TEST_F(ActionMenuUiTest, NarrowLayoutsOfferTheEntriesInASheet)
{
    const async::Future<QVariant> result = openAt("topAnchor", false);
    QQuickItem *title = shown("sheetTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("강의"));
    QQuickItem *trash = findInWindow("sheetEntry3");
    // The search starts at the entry itself, so a label of the same name in another entry cannot
    // match.
    QQuickItem *label = trash->findChild<QQuickItem *>(QStringLiteral("sheetEntryLabel"));
    EXPECT_EQ(label->property("color").value<QColor>(), QColor(0xEF, 0x44, 0x44));
    click(trash);
    EXPECT_EQ(answer(result), QVariant(QStringLiteral("trash")));
}

TEST_F(ActionMenuUiTest, AnAnchorOutsideTheWindowAnswersNone)
{
    // An item created on its own belongs to no window, so there is nowhere to open a menu and the
    // future has to finish without any input.
    QQuickItem loose;
    const async::Future<QVariant> result
        = showAppActionMenu(&loose, find("screen"), entries(), nullptr, QStringLiteral("강의"), true);
    EXPECT_FALSE(answer(result).isValid());
}

} // namespace
} // namespace tavoni
