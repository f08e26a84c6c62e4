/*
 * Loads the script row, the flash box and the major card as QML into a test window and checks what
 * they show and signal. Word maps, the flash state and the anchor registry are C++ values, so they
 * go in through setProperty after the load. Events are drained before a click or a walk over items
 * that depends on new words or rows. Clicks land on real window points, and signal spies record
 * what the item sends back.
 */
#include "app/views/detail/tabs/script/script_row_logic.h"
#include "app/views/detail/tabs/script/script_tab_rows.h"
#include "app/views/detail/tabs/subtopic_flash_state.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// The ranges and the character map in wordsOfText() are counted for these 18 characters, so a
// change here needs new numbers there.
const QString text = QStringLiteral("one two three four");

// Each word its own phrase; a blank belongs to the word before it.
SegmentWords wordsOfText()
{
    SegmentWords words;
    // The end of a range is exclusive: "three" covers 8 to 12 and is written { 8, 13 }.
    words.wordRanges = { { 0, 3 }, { 4, 7 }, { 8, 13 }, { 14, 18 } };
    words.phraseOfWord = { 0, 1, 2, 3 };
    words.phraseRanges = words.wordRanges;
    // Blanks get an entry too: index 3, the one after "one", gives word 0, and index 13 gives word
    // 2.
    for (int i = 0; i < text.size(); ++i)
        words.wordOfChar.append(i < 4 ? 0 : i < 8 ? 1 : i < 14 ? 2 : 3);
    words.usable = true;
    return words;
}

class ScriptRowsTest : public test::WidgetWindow
{
protected:
    /// The window point of the middle of the character at `offset` of the row's text.
    QPoint charPoint(int offset)
    {
        // A caret rectangle stands at the left edge of its character, so the middle lies halfway
        // to the next caret. Offset 17, the last letter, works because 18 is the caret place after
        // the text. Both carets must be on one line, or the average falls elsewhere.
        QQuickItem *shown = find("segmentText");
        QRectF caret;
        QMetaObject::invokeMethod(shown, "positionToRectangle", Q_RETURN_ARG(QRectF, caret), Q_ARG(int, offset));
        QRectF next;
        QMetaObject::invokeMethod(shown, "positionToRectangle", Q_RETURN_ARG(QRectF, next), Q_ARG(int, offset + 1));
        return shown->mapToScene(QPointF((caret.x() + next.x()) / 2, caret.center().y())).toPoint();
    }
};

TEST_F(ScriptRowsTest, AClickOnAWordGivesThatWordAndOneOnTheTimeOrWithoutAMapGivesNone)
{
    load(R"(
        ScriptSegmentRow { objectName: "row"; width: 400; start: 725; segmentText: "one two three four" }
    )");
    QQuickItem *row = find("row");
    // The signal is declared in QML and has no C++ member to point to, hence the string form of
    // the spy.
    QSignalSpy taps(row, SIGNAL(tapped(int)));
    row->setProperty("words", QVariant::fromValue(SegmentWordMap(wordsOfText())));
    test::drainEvents();

    const struct
    {
        const char *name;
        int offset;
        int word;
    } cases[] = {
        { "first letter of one", 0, 0 },
        { "inside three", 10, 2 },
        { "last letter of four", 17, 3 },
    };
    for (const auto &c : cases) {
        click(charPoint(c.offset));
        ASSERT_EQ(taps.size(), 1) << c.name;
        // Taking the entry out empties the spy, so the size of 1 in the next round counts that
        // round's click alone.
        EXPECT_EQ(taps.takeFirst().at(0).toInt(), c.word) << c.name;
    }

    click(find("segmentStamp"));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.takeFirst().at(0).toInt(), -1) << "the time stamp";

    // A default map is not usable: offset 10, which gave word 2 above, now gives -1.
    row->setProperty("words", QVariant::fromValue(SegmentWordMap()));
    test::drainEvents();
    click(charPoint(10));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.takeFirst().at(0).toInt(), -1) << "no usable word map";
}

TEST_F(ScriptRowsTest, AFlashBoxLightsOnlyForItsOwnKeyWithTheTapLookAndPressOfATap)
{
    async::ManualTime time;
    SubtopicFlashState flash;
    load(R"(
        Column {
            property SubtopicFlashState flashState: null
            objectName: "boxes"
            SubtopicFlashBox { objectName: "a"; flashKey: "0#1"; flash: parent.flashState; Item { width: 10; height: 10 } }
            SubtopicFlashBox { objectName: "b"; flashKey: "0#2"; flash: parent.flashState; Item { width: 10; height: 10 } }
        }
    )");
    // Both boxes bind to this one property of their parent, so a trigger reaches both and the key
    // decides which of them lights.
    find("boxes")->setProperty("flashState", QVariant::fromValue(&flash));
    QQuickItem *a = find("a");
    QQuickItem *b = find("b");
    const auto look = [](QQuickItem *box) {
        return QStringList { box->property("lit").toBool() ? "lit" : "-",
            box->property("tapLook").toBool() ? "tap" : "-", box->property("pressed").toBool() ? "pressed" : "-" };
    };

    flash.trigger(QStringLiteral("0#1"), SubtopicFlashKind::tap);
    EXPECT_EQ(look(a), (QStringList { "lit", "tap", "pressed" }));
    EXPECT_EQ(look(b), (QStringList { "-", "-", "-" }));
    // No time passes between the two triggers: "a" must go dark because the key moved on, not
    // because a timer ran out.
    flash.trigger(QStringLiteral("0#2"), SubtopicFlashKind::arrival);
    EXPECT_EQ(look(a), (QStringList { "-", "-", "-" }));
    EXPECT_EQ(look(b), (QStringList { "lit", "-", "-" }));
    time.advance(std::chrono::milliseconds(450));
    EXPECT_EQ(look(b), (QStringList { "-", "-", "-" }));
}

TEST_F(ScriptRowsTest, AMajorCardNumbersItsTitlesRegistersItsAnchorsAndPassesTapsAndCopiesOn)
{
    ScrollAnchorRegistry anchors;
    load(R"(
        Flickable {
            anchors.fill: parent
            contentHeight: card.height
            ScriptMajorCard { id: card; objectName: "card"; width: 500 }
        }
    )",
        QSize(640, 600));
    QQuickItem *card = find("card");
    const auto segment = [](qint64 id, double start) {
        return ScriptLine { id, start, text, SegmentWordMap(wordsOfText()) };
    };
    card->setProperty("anchorRegistry", QVariant::fromValue(&anchors));
    // The index counts from zero, so 2 gives "3. Intro" and "3-1."; 725 s is 12 minutes and 5
    // seconds, hence "(12:05~)". The asterisks must not reach the plain text.
    card->setProperty("major",
        QVariant::fromValue(ScriptMajorBlock { 2, QStringLiteral("Intro"),
            { { 40, 600.0, QStringLiteral("Start"), { segment(40, 600) } },
                { 41, 725.0, QStringLiteral("**Title**"), { segment(41, 725) } } } }));
    test::drainEvents();

    // Repeater rows are children in the visual tree only.
    QStringList headings;
    QStringList starts;
    // Children are queued at the end, so siblings come out in their own order and the headings can
    // be compared as an ordered list.
    QList<QQuickItem *> pending { card };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == QStringLiteral("subsectionHeading"))
            headings.append(item->property("plainText").toString());
        if (item->objectName() == QStringLiteral("subsectionStart"))
            starts.append(item->property("text").toString());
        pending.append(item->childItems());
    }
    EXPECT_EQ(find("cardTitle")->property("plainText").toString(), QStringLiteral("3. Intro"));
    EXPECT_EQ(headings, (QStringList { "3-1. Start", "3-2. Title" }));
    EXPECT_EQ(starts, (QStringList { "(10:00~)", "(12:05~)" }));
    // Subsections and segments share the numbers 40 and 41 here; the "sub:" prefix keeps their
    // anchors apart.
    for (const QVariant &id : { QVariant("sub:40"), QVariant("sub:41"), QVariant(40), QVariant(41) })
        EXPECT_TRUE(anchors.isRegistered(id)) << id.toString().toStdString();

    QSignalSpy copies(card, SIGNAL(copyRequested()));
    QSignalSpy taps(card, SIGNAL(segmentTapped(QVariant, int)));
    click(find("copyMajor"));
    EXPECT_EQ(copies.size(), 1);
    click(find("segmentStamp"));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.front().at(0).toInt(), 40);
    EXPECT_EQ(taps.front().at(1).toInt(), -1);
}

} // namespace
} // namespace tavoni
