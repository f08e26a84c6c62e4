/*
 * Loads text fields, empty states, error banners, drop banners and loading placeholders as QML and
 * checks their colours, sizes, visibility and actions. Most tests build a scene from a string,
 * look items up by object name and read their properties, spinning the event loop where a value is
 * animated. The drop banner tests also feed the parse ledger held in the test's container, and the
 * banner takes its counts from there.
 */
#include "app/core/list_parse.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QColor>
#include <QTest>

#include <algorithm>
#include <stdexcept>

namespace tavoni {
namespace {

class StateBlocksUiTest : public test::WidgetWindow
{
protected:
    ListParseLedger &ledger() { return *container.read(listParseLedgerProvider); }

    // Records drops by really parsing a list: a count of 2 gives the items -1, -1, 1. The readable
    // item at the end means the list is never wholly broken, even when only the drop count
    // matters.
    void dropSome(ListParseSite site, int dropped)
    {
        QVariantList items;
        for (int i = 0; i < dropped + 1; ++i)
            items.append(i < dropped ? -1 : 1);
        parseItems(
            ledger(), items,
            [](const QVariant &item) {
                // Throwing is how an item reports that it cannot be read; parseItems then leaves
                // it out and counts it for the given site.
                if (item.toInt() < 0)
                    throw std::runtime_error("unreadable");
                return item.toInt();
            },
            site);
    }
};

TEST_F(StateBlocksUiTest, FocusTurnsTheLabelAndFrameGreenAndBack)
{
    ASSERT_TRUE(load("Column { width: 300\n"
                     "  AppTextField { objectName: \"labelled\"; width: 300; label: \"이메일\"; hint: \"주소\" }\n"
                     "  AppTextField { objectName: \"bare\"; width: 300; hint: \"검색\" }\n"
                     "}"));
    QQuickItem *labelled = find("labelled");
    QQuickItem *label = findIn(labelled, "textFieldLabel");
    QQuickItem *frame = nullptr;
    QQuickItem *input = findIn(labelled, "textFieldInput");
    // The frame is the input's background item, so it is reached through that property and not by
    // an object name.
    frame = input->property("background").value<QQuickItem *>();
    ASSERT_TRUE(label && input && frame);
    EXPECT_EQ(label->property("color").value<QColor>(), QColor(0x6E, 0x6E, 0x6E));

    input->forceActiveFocus();
    EXPECT_EQ(label->property("color").value<QColor>(), QColor(0x10, 0xB9, 0x81));
    EXPECT_EQ(
        frame->property("border").value<QObject *>()->property("color").value<QColor>(), QColor(0x10, 0xB9, 0x81));
    // The colours are expected at once, but the border width is given time to reach 1.5.
    EXPECT_TRUE(test::spinUntil(
        [&] { return frame->property("border").value<QObject *>()->property("width").toDouble() == 1.5; }));

    // Only one field can hold active focus, so focusing the second field is what takes it from the
    // first and turns its label grey again.
    findIn(find("bare"), "textFieldInput")->forceActiveFocus();
    EXPECT_EQ(label->property("color").value<QColor>(), QColor(0x6E, 0x6E, 0x6E));

    QQuickItem *bareInput = findIn(find("bare"), "textFieldInput");
    EXPECT_DOUBLE_EQ(bareInput->y(), 0) << "without a label the frame stands alone, with no gap above it";
}

TEST_F(StateBlocksUiTest, ActionButtonsNeedBothALabelAndAHandler)
{
    struct Case
    {
        const char *name;
        const char *properties;
        bool shown;
    } cases[] = {
        { "both", "actionLabel: \"다시 시도\"; actionHandler: function() {}", true },
        { "label only", "actionLabel: \"다시 시도\"", false },
        { "handler only", "actionHandler: function() {}", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same properties go into both blocks, so each case holds the empty state and the
        // banner to one rule. Items are looked up again after each load because the scene is new.
        ASSERT_TRUE(load(QByteArray("AppEmptyState { width: 400; height: 400; title: \"없어요\"; ") + c.properties
            + " }\nAppErrorBanner { y: 400; width: 400; message: \"실패\"; " + c.properties + " }"));
        EXPECT_EQ(find("emptyStateAction")->isVisible(), c.shown);
        EXPECT_EQ(find("errorBannerAction")->isVisible(), c.shown);
    }
}

TEST_F(StateBlocksUiTest, TheCentredErrorOffersARetryThatWorksOnlyWithAHandler)
{
    ASSERT_TRUE(load("property int retries: 0\n"
                     "AppErrorBanner { objectName: \"withHandler\"; width: 300; height: 240; centered: true; "
                     "message: \"불러오지 못했어요\"; actionHandler: function() { parent.retries++ } }\n"
                     "AppErrorBanner { objectName: \"without\"; y: 240; width: 300; height: 240; centered: true; "
                     "message: \"불러오지 못했어요\" }"));
    // Both banners contain an item of this name, so the search is limited to one banner. Neither
    // sets an actionLabel: the centred form brings its own retry text, and without a handler it
    // disables the button where the plain banner hides it.
    QQuickItem *retry = findIn(find("withHandler"), "centeredErrorRetry");
    EXPECT_EQ(retry->property("text").toString(), QStringLiteral("다시 시도"));
    EXPECT_TRUE(retry->isEnabled());
    click(retry);
    EXPECT_EQ(root->property("retries").toInt(), 1);
    EXPECT_FALSE(findIn(find("without"), "centeredErrorRetry")->isEnabled());
}

TEST_F(StateBlocksUiTest, EntrancesPlayWhenABlockIsFirstShownNotWhenItIsMade)
{
    ASSERT_TRUE(
        load("Item { objectName: \"holder\"; anchors.fill: parent; visible: false\n"
             "  AppErrorBanner { width: 300; message: \"실패\" }\n"
             "  AppErrorBanner { y: 100; width: 300; height: 200; centered: true; message: \"실패\" }\n"
             "  AppEmptyState { x: 300; width: 300; height: 400; title: \"없어요\"; message: \"비었어요\" } }"));
    // Longer than any entrance takes.
    test::spinUntil([] { return false; }, std::chrono::milliseconds(1000));

    // The blocks have existed for a second by now. An entrance started at creation would be over
    // and its opacity already 1, so a value below 1 right after showing proves that it began here.
    find("holder")->setVisible(true);
    const char *entering[] = { "errorBanner", "centeredErrorMessage", "emptyStateMessage" };
    for (const char *name : entering)
        EXPECT_LT(find(name)->opacity(), 1) << name << " is still to come in";
    EXPECT_TRUE(test::spinUntil([&] {
        return std::all_of(
            std::begin(entering), std::end(entering), [&](const char *name) { return find(name)->opacity() == 1; });
    }));
}

TEST_F(StateBlocksUiTest, TheDropBannerAppearsWithDropsAndTakesNoRoomWithout)
{
    ASSERT_TRUE(load("ListDropBanner { objectName: \"drops\"; width: 400; sites: [\"folders\", \"lectures\", "
                     "\"initialSyncLectures\"] }"));
    QQuickItem *banner = find("drops");
    EXPECT_EQ(banner->implicitHeight(), 0);
    EXPECT_FALSE(banner->isVisible());

    // Both sites are reported as lectures, so 2 + 3 drops must appear as a single count of 5.
    dropSome(ListParseSite::lectures, 2);
    dropSome(ListParseSite::initialSyncLectures, 3);
    test::drainEvents();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_GT(banner->implicitHeight(), 24);
    EXPECT_EQ(find("errorBannerMessage")->property("text").toString(), QStringLiteral("강의 5개를 불러오지 못했어요"));
    EXPECT_FALSE(find("errorBannerAction")->isVisible()) << "no retry without a handler";

    // Folders have a count of their own, named before the lectures although it was recorded last.
    dropSome(ListParseSite::folders, 1);
    EXPECT_EQ(find("errorBannerMessage")->property("text").toString(),
        QStringLiteral("폴더 1개·강의 5개를 불러오지 못했어요"));

    // Clearing the ledger has to give the banner's space back as well as its counts.
    ledger().reset();
    EXPECT_EQ(banner->implicitHeight(), 0);
}

TEST_F(StateBlocksUiTest, TheDropBannersRetryCallsItsHandler)
{
    ASSERT_TRUE(load("ListDropBanner { objectName: \"drops\"; width: 400; sites: [\"folders\"]\n"
                     "  property int retries: 0\n"
                     "  retryHandler: function () { retries += 1 } }"));
    // The retry button exists for use only once something was dropped, so a drop is recorded
    // before the click.
    dropSome(ListParseSite::folders, 1);
    test::drainEvents();
    QQuickItem *retry = find("errorBannerAction");
    ASSERT_TRUE(retry->isVisible());
    click(retry);
    EXPECT_EQ(find("drops")->property("retries").toInt(), 1);
}

TEST_F(StateBlocksUiTest, AnInlinePlaceholderIsASpinnerInASquare)
{
    // The single size sets the box and the spinner alike, and the message stays hidden in this
    // form.
    ASSERT_TRUE(load("AppLoadingPlaceholder { objectName: \"spinnerBox\"; inline: true; size: 24 }"));
    QQuickItem *box = find("spinnerBox");
    EXPECT_EQ(box->implicitWidth(), 24);
    EXPECT_EQ(box->implicitHeight(), 24);
    QQuickItem *spinner = find("loadingSpinner");
    EXPECT_EQ(spinner->width(), 24);
    EXPECT_EQ(spinner->property("strokeWidth").toDouble(), 2);
    EXPECT_FALSE(find("loadingMessage")->isVisible());
}

} // namespace
} // namespace tavoni
