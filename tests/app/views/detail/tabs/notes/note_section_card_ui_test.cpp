/*
 * Drives the NoteSectionCard item in a real window and checks what it shows, which anchors it
 * registers and which signal a tap raises. cardAt() builds a card from the notes text, loadCard()
 * creates the item and hands it the card, and setNote() swaps the card on the same item. Items are
 * then looked up by object name through shown(), which sees only visible ones, and clicked. The
 * anchor registry and the flash state belong to the fixture and are shared with the item. A change
 * that moves items needs settle() before the next click.
 */
#include "app/models/notes/note_edit_service.h"
#include "app/views/detail/tabs/notes/note_card.h"
#include "app/views/detail/tabs/subtopic_flash_state.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// A preamble, then five majors; the third has two timed subtopics and one its major does not list, the fourth's
// major has no subsections, the last is only its heading.
const QString notes
    = QStringLiteral("들어가는 말\n🔗 **출처** 원본\n"
                     "## 도입\n첫 문단\n"
                     "## 본론\n### 정의\n"
                     "## 📘 **응용**\n들어가며\n### 정의\n정의 본문\n### 예제\n예제 본문\n### 덤\n덤 본문\n"
                     "## 정리\n### 요약\n요약 본문\n"
                     "## 맺음\n");

// 덤 and 요약 have no subsection here, so their subtopics have no start time.
const QList<Major> majors {
    { QStringLiteral("도입"), 0, { { 1, 0, QStringLiteral("배경") } } },
    { QStringLiteral("본론"), 60, { { 2, 60, QStringLiteral("정의") } } },
    { QStringLiteral("응용"), 120, { { 3, 120, QStringLiteral("정의") }, { 4, 205, QStringLiteral("예제") } } },
    { QStringLiteral("정리"), 300, {} },
    { QStringLiteral("맺음"), 400, { { 6, 400, QStringLiteral("끝") } } },
};

// The values are list indexes into the sections of the notes, with the preamble at 0. That makes a
// major's index equal to its number here: 응용 is section 3 and is titled "3. 응용".
enum Card { preamble, intro, body, applied, summary, closing };

/// The card of the section at `index` of the notes above.
NoteCard cardAt(int index, const QString &text = notes)
{
    const QList<NoteSection> sections = resolveNoteSections(text, majors, {}).sections;
    int number = 0;
    // Runs up to and including the wanted section, so a major counts its own heading: for index 3
    // the headings at 1, 2 and 3 give number 3, for the preamble it stays 0.
    for (int i = 0; i <= index; ++i) {
        if (NoteEditService::startsWithMajorHeading(sections[i].text))
            ++number;
    }
    // Segment 3 starts at 119.5, so the card of 응용 can play; 정리 has no subsections and gets no
    // segment at all.
    return noteCardOf(sections[index], number, index, { { 1, 0.0 }, { 3, 119.5 }, { 6, 400.0 } });
}

class NoteSectionCardTest : public test::WidgetWindow
{
protected:
    // The registry and the flash state are set before the note, so they are in place when the card
    // builds the items of that note. Call this before shown() or setNote(), as both use the card
    // pointer it fills.
    QQuickItem *loadCard(const NoteCard &note)
    {
        load(R"(
            Flickable {
                anchors.fill: parent
                contentHeight: card.height
                NoteSectionCard { id: card; objectName: "card"; width: 560 }
            }
        )",
            QSize(640, 900));
        card = find("card");
        card->setProperty("anchorRegistry", QVariant::fromValue(&anchors));
        card->setProperty("flash", QVariant::fromValue(&flash));
        setNote(note);
        return card;
    }

    /// Shows `note` and waits for the frame that lays it out: columns and rows place their items only then, and a
    /// click aimed before lands where the item is not yet.
    void setNote(const NoteCard &note)
    {
        card->setProperty("note", QVariant::fromValue(note));
        settle();
    }

    void settle()
    {
        // The spy is created before update() asks for a frame, so the swap cannot slip by unseen.
        // If the wait fails, ASSERT_TRUE marks the test as failed but returns only from this
        // helper, which has to be void for that.
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.update();
        ASSERT_TRUE(test::spinUntil([&] { return !frames.isEmpty(); }));
    }

    /// The visible items named `name` under the card, in tree order.
    QList<QQuickItem *> shown(const char *name) const
    {
        // Walks the tree depth first. An item's children go in front of what is still pending:
        // with A and B pending and A holding A1 and A2, the next round sees A1, A2, B. That keeps
        // the result in reading order, so at(1) is the second subtopic. A hidden item is skipped
        // with its whole subtree.
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending { card };
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (!item->isVisible())
                continue;
            if (item->objectName() == QLatin1String(name))
                found.append(item);
            pending = item->childItems() + pending;
        }
        return found;
    }

    QStringList textsOf(const char *name, const char *property) const
    {
        // A property the item does not have reads as an empty string, so a misspelt name shows up
        // as a wrong text and not as an error.
        QStringList texts;
        for (QQuickItem *item : shown(name))
            texts.append(item->property(property).toString());
        return texts;
    }

    ScrollAnchorRegistry anchors;
    SubtopicFlashState flash;
    // Null until loadCard() has run.
    QQuickItem *card = nullptr;
};

TEST_F(NoteSectionCardTest, AMajorCardShowsItsNumbersAndStartsAndRegistersItsAnchors)
{
    loadCard(cardAt(applied));

    EXPECT_EQ(textsOf("cardTitle", "plainText"), QStringList { QStringLiteral("3. 응용") });
    EXPECT_EQ(textsOf("subtopicHeading", "plainText"), (QStringList { "3-1. 정의", "3-2. 예제", "3-3. 덤" }));
    // 120 s and 205 s. 덤 has no start, so three headings go with only two labels and two script
    // icons.
    EXPECT_EQ(textsOf("subtopicStart", "text"), (QStringList { "(02:00~)", "(03:25~)" }));
    EXPECT_EQ(shown("subtopicScriptIcon").size(), 2);
    EXPECT_EQ(shown("introText").size(), 1);
    // The card's own anchor is the plain section index, a subtopic's is a string key. 덤 is
    // registered as 3#2 although it has no start.
    for (const QVariant &id : { QVariant(int(applied)), QVariant("3#0"), QVariant("3#1"), QVariant("3#2") })
        EXPECT_TRUE(anchors.isRegistered(id)) << id.toString().toStdString();
    // 2 would be the place of 응용 in the majors; the preamble makes it 3 in the sections.
    EXPECT_FALSE(anchors.isRegistered(QVariant("2#1"))) << "subtopic keys follow the list index";

    EXPECT_EQ(shown("copySection").size(), 1);
    EXPECT_TRUE(shown("editSection").isEmpty());
    card->setProperty("canEdit", true);
    EXPECT_EQ(shown("editSection").size(), 1);

    // The pulse tints only while it runs.
    EXPECT_TRUE(shown("playPulse").isEmpty());
    card->setProperty("pulse", 0.5);
    // shown() goes by visibility and not by opacity, so the empty result above means the tint is
    // hidden or absent, not merely transparent.
    ASSERT_EQ(shown("playPulse").size(), 1);
    EXPECT_DOUBLE_EQ(shown("playPulse").front()->opacity(), 0.04);
}

TEST_F(NoteSectionCardTest, EachTapReachesTheSignalOfWhatWasTapped)
{
    loadCard(cardAt(applied));
    card->setProperty("canEdit", true);
    // The edit tool has just appeared, which can shift its neighbours, so the clicks wait for the
    // new layout.
    settle();
    // The string form of SIGNAL() works through the meta-object, which is how signals declared in
    // QML are reached from C++.
    QSignalSpy cardTaps(card, SIGNAL(cardTapped()));
    QSignalSpy textTaps(card, SIGNAL(subtopicTapped(int)));
    QSignalSpy headingTaps(card, SIGNAL(subtopicHeadingTapped(int)));
    QSignalSpy edits(card, SIGNAL(editRequested()));
    QSignalSpy copies(card, SIGNAL(copyRequested()));
    // Reads the spies afresh at each call, in the order card, text, heading, edit, copy.
    // takeFirst() below empties a spy again, while the card's count keeps adding up until it is
    // cleared.
    const auto counts = [&] {
        return QList<qsizetype> { cardTaps.size(), textTaps.size(), headingTaps.size(), edits.size(), copies.size() };
    };

    click(shown("subtopicText").at(1));
    EXPECT_EQ(counts(), (QList<qsizetype> { 0, 1, 0, 0, 0 })) << "text of the second subtopic";
    EXPECT_EQ(textTaps.takeFirst().at(0).toInt(), 1);

    click(shown("subtopicHeadingRow").at(0));
    EXPECT_EQ(counts(), (QList<qsizetype> { 0, 0, 1, 0, 0 })) << "heading of the first subtopic";
    EXPECT_EQ(headingTaps.takeFirst().at(0).toInt(), 0);

    click(shown("cardTitle").at(0));
    EXPECT_EQ(counts(), (QList<qsizetype> { 1, 0, 0, 0, 0 })) << "title row";
    click(shown("introText").at(0));
    EXPECT_EQ(counts(), (QList<qsizetype> { 2, 0, 0, 0, 0 })) << "text before the subtopics";
    // Index 2 is 덤. Its text and its heading both fall through to the card, which takes the count
    // from 2 to 4.
    click(shown("subtopicText").at(2));
    click(shown("subtopicHeadingRow").at(2));
    EXPECT_EQ(counts(), (QList<qsizetype> { 4, 0, 0, 0, 0 })) << "a subtopic without a start is the card's";
    cardTaps.clear();

    click(shown("editSection").at(0));
    click(shown("copySection").at(0));
    EXPECT_EQ(counts(), (QList<qsizetype> { 0, 0, 0, 1, 1 })) << "the tools take their own taps";
}

TEST_F(NoteSectionCardTest, ACardWithoutItsSegmentOrSubsectionsTakesNoTaps)
{
    loadCard(cardAt(summary));
    QSignalSpy cardTaps(card, SIGNAL(cardTapped()));
    QSignalSpy textTaps(card, SIGNAL(subtopicTapped(int)));
    QSignalSpy headingTaps(card, SIGNAL(subtopicHeadingTapped(int)));

    EXPECT_EQ(textsOf("subtopicHeading", "plainText"), QStringList { QStringLiteral("4-1. 요약") });
    EXPECT_TRUE(shown("subtopicStart").isEmpty());
    EXPECT_TRUE(shown("subtopicScriptIcon").isEmpty());
    // The anchor does not depend on a start time: the subtopic can still be scrolled to, though
    // tapping it does nothing.
    EXPECT_TRUE(anchors.isRegistered(QVariant("4#0")));

    click(shown("cardTitle").at(0));
    click(shown("subtopicHeadingRow").at(0));
    click(shown("subtopicText").at(0));
    EXPECT_EQ(cardTaps.size() + textTaps.size() + headingTaps.size(), 0);
}

TEST_F(NoteSectionCardTest, APreambleHasNoTitleOrToolsAndAHeadingAloneNoBodyAnchor)
{
    loadCard(cardAt(preamble));
    EXPECT_TRUE(shown("noteTitleRow").isEmpty());
    EXPECT_TRUE(shown("copySection").isEmpty());
    ASSERT_EQ(shown("introText").size(), 1);
    EXPECT_EQ(shown("introText").front()->property("text").toString(), QStringLiteral("들어가는 말"));
    EXPECT_FALSE(anchors.isRegistered(QVariant(int(preamble))));

    // The same item takes the new note, so what the preamble hid has to come back and its text has
    // to go.
    setNote(cardAt(closing));
    EXPECT_EQ(textsOf("cardTitle", "plainText"), QStringList { QStringLiteral("5. 맺음") });
    EXPECT_EQ(shown("copySection").size(), 1);
    EXPECT_TRUE(shown("introText").isEmpty());
    EXPECT_FALSE(anchors.isRegistered(QVariant(int(closing))));

    // With only the source line before the first major, section 0 is an empty card: it hides and
    // gives up its height, leaving no gap.
    card->setProperty(
        "note", QVariant::fromValue(cardAt(preamble, QStringLiteral("🔗 **출처** 원본\n## 도입\n첫 문단\n"))));
    test::drainEvents();
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(card->height(), 0);
}

TEST_F(NoteSectionCardTest, APressedCardShrinksALittle)
{
    loadCard(cardAt(intro));
    EXPECT_EQ(card->scale(), 1.0);
    card->setProperty("pressed", true);
    // Polled, as the scale need not change at once. The exact comparison holds once it has reached
    // its end value.
    EXPECT_TRUE(test::spinUntil([&] { return card->scale() == 0.998; }));
}

} // namespace
} // namespace tavoni
