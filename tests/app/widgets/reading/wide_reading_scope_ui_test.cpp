/*
 * Checks the column widths that items below a WideReadingScope read in each reading width mode,
 * and that switching modes keeps the reader's position. Both tests switch through the width store
 * in the fixture's container. The first compares the caps and gutters read from C++ with those a
 * QML binding sees. The second scrolls a list of wrapped notes, selects the other mode, waits for
 * the layout to be polished, pumps the hand-driven frame scheduler, and only then compares
 * positions.
 */
#include "app/theme/reading_stores.h"
#include "app/widgets/frame_scheduler.h"
#include "app/widgets/reading/wide_reading_scope.h"
#include "platform/state/service.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_frame_scheduler.h"

#include <QtQuickTest/quicktest.h>

#include <limits>

namespace tavoni {
namespace {

// Infinity equals itself, so EXPECT_EQ can check it like any other cap, and Math.min with it in
// the QML below simply leaves the row's own width.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// A window whose frames are drawn by hand, so a test decides when the frame after a mode change has passed.
class WideReadingScopeTest : public test::WidgetWindow
{
public:
    // The base class is built before the member `frames`, so the override captures `this` and
    // takes the scheduler's address only when the provider's factory runs. The fixture keeps
    // ownership of the scheduler.
    WideReadingScopeTest()
        : WidgetWindow(state::Overrides().with(frameSchedulerProvider,
            [this](state::Ref &) { return state::Service<FrameScheduler>::borrowing(&frames); }))
    {
    }

protected:
    ReadingWidthStore *store() { return container.read(readingWidthStoreProvider); }

    ManualFrameScheduler frames;
};

TEST_F(WideReadingScopeTest, ItemsBelowAScopeReadTheColumnCapsOfItsModeAndOtherKindsOfScopeDoNotHideIt)
{
    // The InheritedScope lies between the reader and the WideReadingScope, so the lookup has to
    // pass a scope of another kind on its way up. The "outside" item has no scope above it at all.
    ASSERT_TRUE(load(R"(
        WideReadingScope {
            width: 900; height: 100
            InheritedScope {
                value: "player"
                Item { objectName: "reader"; property real boundCap: WideReadingScope.maxWidth }
            }
        }
        Item { objectName: "outside"; property real boundCap: WideReadingScope.maxWidth })"));

    struct Case
    {
        const char *item;
        ReadingWidthMode mode;
        bool inside;
        double maxWidth;
        double textMaxWidth;
        double gutterAt900;
        double gutterAt700;
    };
    // In readable mode the 756 px column is centred: 900 leaves (900 - 756) / 2 = 72 px on each
    // side, while 700 is narrower than the column and leaves no gutter. Readable comes again after
    // wide to check that values also change back.
    const Case cases[] = {
        { "reader", ReadingWidthMode::readable, true, 756, 700, 72, 0 },
        { "reader", ReadingWidthMode::wide, true, kUnbounded, kUnbounded, 0, 0 },
        { "reader", ReadingWidthMode::readable, true, 756, 700, 72, 0 },
        { "outside", ReadingWidthMode::readable, false, kUnbounded, kUnbounded, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " in " + readingWidthModeName(c.mode).toStdString());
        store()->select(c.mode);
        QQuickItem *item = find(c.item);
        const WideReadingScopeAttached *reading = WideReadingScope::of(item);
        EXPECT_EQ(reading->inside(), c.inside);
        EXPECT_EQ(reading->maxWidth(), c.maxWidth);
        // No events are processed after the mode is selected, so the QML binding has to have
        // followed the change already.
        EXPECT_EQ(item->property("boundCap").toDouble(), c.maxWidth);
        EXPECT_EQ(reading->textMaxWidth(), c.textMaxWidth);
        EXPECT_EQ(reading->sideGutter(900), c.gutterAt900);
        EXPECT_EQ(reading->sideGutter(700), c.gutterAt700);
    }
    // The inner scope must still answer for its own kind, so neither lookup hides the other.
    EXPECT_EQ(InheritedScope::of(find("reader"))->value(), QVariant(QStringLiteral("player")));
}

// Notes in cards: each card holds three wrapped paragraphs, as wide as the column allows.
const QByteArray kNotes = R"(
    WideReadingScope {
        anchors.fill: parent
        ListView {
            objectName: "notes"
            anchors.fill: parent
            model: 8
            delegate: Item {
                id: row
                required property int index
                width: ListView.view.width
                height: card.height + 12
                Column {
                    id: card
                    width: Math.min(row.width, WideReadingScope.maxWidth)
                    x: WideReadingScope.sideGutter(row.width)
                    spacing: 8
                    Repeater {
                        model: 3
                        Text {
                            required property int index
                            objectName: "paragraph" + row.index + "_" + index
                            width: Math.min(card.width, WideReadingScope.textMaxWidth)
                            wrapMode: Text.Wrap
                            font.pixelSize: 17
                            text: "읽기 폭이 바뀌면 문단은 새 너비에 맞춰 다시 줄을 바꾸고, 목록은 읽던 문장을 "
                                + "그대로 보여 줘야 해요. ".repeat(12 + row.index)
                        }
                    }
                }
            }
        }
    })";

TEST_F(WideReadingScopeTest, AModeChangeKeepsTheSameShareOfTheParagraphAboveTheTopEdgeOrTheListAtItsTop)
{
    struct Case
    {
        const char *what;
        ReadingWidthMode from;
        ReadingWidthMode to;
        const char *paragraph;
        // The fraction of the paragraph's height that lies above the list's top edge; 0 puts its
        // top exactly on the edge.
        double shareAbove;
    };
    const Case cases[] = {
        { "a paragraph cut at a third, readable to wide", ReadingWidthMode::readable, ReadingWidthMode::wide,
            "paragraph3_1", 1.0 / 3 },
        { "a paragraph cut at a third, wide to readable", ReadingWidthMode::wide, ReadingWidthMode::readable,
            "paragraph4_2", 1.0 / 3 },
        { "a list at its very top", ReadingWidthMode::readable, ReadingWidthMode::wide, "paragraph0_0", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Selected before loading, so the scene is laid out in the starting mode, and the items
        // are looked up only afterwards because each round loads its own scene.
        store()->select(c.from);
        ASSERT_TRUE(load(kNotes, QSize(1280, 800)));
        QQuickItem *notes = find("notes");
        QQuickItem *paragraph = find(c.paragraph);
        // A ListView builds only the rows near its viewport, so a paragraph too far down would be
        // missing; this stops the test before the pointer is used.
        ASSERT_TRUE(paragraph);
        const auto topOf = [&] { return paragraph->mapToItem(notes, QPointF(0, 0)).y(); };
        // The current contentY plus the paragraph's offset is its top in content coordinates, and
        // the share is added on top: for a 300 px paragraph cut at a third, 100 px end up above
        // the edge.
        notes->setProperty(
            "contentY", notes->property("contentY").toDouble() + topOf() + paragraph->height() * c.shareAbove);
        const double heightBefore = paragraph->height();

        store()->select(c.to);
        // Polishing must come before the pump, so that the text has wrapped to its new width by
        // the time the waiting frame callbacks run.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(&window));
        frames.pump();

        // Guards the check below against passing for nothing: had the height stayed the same, an
        // untouched scroll position would satisfy it too. In the 1280 px window the text goes
        // between 700 px and the full width, so its line count changes.
        EXPECT_NE(paragraph->height(), heightBefore) << "the paragraph wrapped to the new width";
        EXPECT_NEAR(topOf(), -paragraph->height() * c.shareAbove, 0.5);
    }
}

} // namespace
} // namespace tavoni
