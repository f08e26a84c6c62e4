/*
 * Checks how note text becomes the cards of the notes tab. The text goes through
 * resolveNoteSections(), which pairs it with the majors and boxes, and cardsOf() then hands the
 * sections one by one to noteCardOf(). Two numbers travel along and must not be mixed up: the
 * major's running number, which shows in titles and subtopic headings, and the section's list
 * index, which goes into the anchor keys. The tests compare the titles, pieces, start times and
 * copied text that come out.
 */
#include "app/models/notes/note_edit_service.h"
#include "app/views/detail/tabs/notes/note_card.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QList>

#include <ostream>

namespace tavoni {

// GoogleTest finds this by argument-dependent lookup, which does not look into an unnamed
// namespace, so it has to stand outside the one below. An unset subtopic or start prints as -1.
void PrintTo(const NoteCardPiece &piece, std::ostream *out)
{
    *out << "{" << (piece.subtopic ? *piece.subtopic : -1) << ", " << piece.anchorKey.toStdString() << ", "
         << piece.heading.toStdString() << ", " << (piece.start ? *piece.start : -1) << ", "
         << piece.markdown.toStdString() << "}";
}

namespace {

// The majors differ in shape on purpose: 본론 has a subtopic without a body, 응용 has an emoji and
// bold marks in its heading and text before its first subtopic, 요약 has no counterpart in the
// majors below, and 맺음 is a heading alone.
const QString majorsText = QStringLiteral("## 도입\n첫 문단\n### 배경\n배경 설명\n"
                                          "## 본론\n### 정의\n"
                                          "## 📘 **응용**\n들어가며\n### 정의\n정의 본문\n### 예제\n예제 본문\n"
                                          "## 정리\n### 요약\n요약 본문\n"
                                          "## 맺음\n");

// The first number of a subsection is the key looked up in segmentStarts, the second its own start
// in seconds. So 응용 plays from 119.5 while its first subtopic starts at 120.
const QList<Major> majors {
    { QStringLiteral("도입"), 0, { { 1, 5, QStringLiteral("배경") } } },
    { QStringLiteral("본론"), 60, { { 2, 60, QStringLiteral("정의") } } },
    { QStringLiteral("응용"), 120, { { 3, 120, QStringLiteral("정의") }, { 4, 205, QStringLiteral("예제") } } },
    { QStringLiteral("정리"), 300, {} },
    { QStringLiteral("맺음"), 400, { { 6, 400, QStringLiteral("끝") } } },
};

// The box pairs with 응용 and must never reach its card.
const QList<CoreBox> boxes { { 120.2, QStringLiteral("**1.** 정의\n**2.** 예제") } };

// Segment 3 starts a little before its subsection; the card plays from the segment.
const QHash<qint64, double> segmentStarts { { 1, 0.0 }, { 2, 61.0 }, { 3, 119.5 }, { 6, 400.0 } };

/// The cards of the notes as the notes tab numbers them: a section opening with a major heading counts on.
QList<NoteCard> cardsOf(const QString &notes)
{
    const QList<NoteSection> sections = resolveNoteSections(notes, majors, boxes).sections;
    QList<NoteCard> cards;
    int number = 0;
    for (int i = 0; i < sections.size(); ++i) {
        // Counted before the card is made, so a preamble gets number 0 and the first major 1 with
        // or without a preamble. The index i counts the preamble too.
        if (NoteEditService::startsWithMajorHeading(sections[i].text))
            ++number;
        cards.append(noteCardOf(sections[i], number, i, segmentStarts));
    }
    return cards;
}

QStringList headingsOf(const NoteCard &card)
{
    QStringList headings;
    for (const NoteCardPiece &piece : card.pieces)
        headings.append(piece.heading);
    return headings;
}

TEST(NoteCard, SubtopicsKeepTheirMajorsNumberWhileTheirAnchorsFollowTheListIndex)
{
    const struct
    {
        const char *name;
        QString preamble;
        int applied;
    } cases[] = {
        { "without a preamble", QString(), 2 },
        { "after a preamble of only the source line", QStringLiteral("🔗 **출처** [원본](https://a.b/c)\n\n"), 3 },
        { "after a preamble with text", QStringLiteral("들어가는 말\n  🔗 **출처** 원본\n"), 3 },
    };
    for (const auto &c : cases) {
        const QList<NoteCard> cards = cardsOf(c.preamble + majorsText);
        // Besides the sections before 응용 there are 응용 itself and two more: 2 + 3 = 5 cards, or 3 +
        // 3 = 6 with a preamble. Asserted because the next line indexes the list.
        ASSERT_EQ(cards.size(), c.applied + 3) << c.name;
        const NoteCard &card = cards[c.applied];
        EXPECT_EQ(card.index, c.applied) << c.name;
        EXPECT_EQ(card.title, QStringLiteral("3. 응용")) << c.name;
        EXPECT_TRUE(card.major && card.sectionAnchor()) << c.name;
        EXPECT_EQ(card.playStart, 119.5) << c.name;
        const QString i = QString::number(c.applied);
        // After a preamble the second subtopic is headed 3-2 but keyed 3#1; without one the
        // heading stays and the key is 2#1.
        EXPECT_EQ(card.pieces,
            (QList<NoteCardPiece> {
                { .markdown = QStringLiteral("들어가며") },
                { 0, i + QStringLiteral("#0"), QStringLiteral("3-1. 정의"), 120.0, QStringLiteral("정의 본문") },
                { 1, i + QStringLiteral("#1"), QStringLiteral("3-2. 예제"), 205.0, QStringLiteral("예제 본문") },
            }))
            << c.name;
        // 205 s is 3 * 60 + 25. The time is the subsection's own, as segment 4 has no entry in
        // segmentStarts.
        EXPECT_EQ(card.pieces[2].startLabel(), QStringLiteral("(03:25~)")) << c.name;
        // The copy keeps the emoji and the bold marks and puts the number between them, while the
        // title drops both.
        EXPECT_EQ(card.copyMarkdown,
            QStringLiteral("## 📘 3. **응용**\n들어가며\n### 3-1. 정의\n정의 본문\n### 3-2. 예제\n예제 본문"))
            << c.name << ": the paired box stays out of the copy";
    }
}

TEST(NoteCard, APreambleShowsItsTextAloneOrNothingWhenOnlyItsSourceLineIsLeft)
{
    // The preamble still yields a card, marked empty, so the majors after it keep their list
    // indexes.
    const QList<NoteCard> onlySource = cardsOf(QStringLiteral("🔗 **출처** 원본\n") + majorsText);
    EXPECT_TRUE(onlySource[0].empty);
    EXPECT_TRUE(onlySource[0].pieces.isEmpty());
    EXPECT_FALSE(onlySource[1].empty) << "the majors after it are shown";

    const NoteCard withText
        = cardsOf(QStringLiteral("들어가는 말\n🔗 **출처** 원본\n### 소개\n본문\n\n") + majorsText)[0];
    EXPECT_FALSE(withText.empty);
    EXPECT_FALSE(withText.hasTitle);
    EXPECT_FALSE(withText.major) << "no tools";
    EXPECT_FALSE(withText.sectionAnchor());
    EXPECT_FALSE(withText.playable());
    EXPECT_EQ(withText.pieces, (QList<NoteCardPiece> { { .markdown = QStringLiteral("들어가는 말\n### 소개\n본문") } }))
        << "unnumbered, without the source line and not split at its subtopic";
}

TEST(NoteCard, PlayAndSubtopicStartsNeedTheirSegmentAndSubsection)
{
    const QList<NoteCard> cards = cardsOf(majorsText);

    // 정리 has no subsections, so nothing of it knows a time.
    const NoteCard &unmatched = cards[3];
    EXPECT_EQ(unmatched.title, QStringLiteral("4. 정리"));
    EXPECT_FALSE(unmatched.playable());
    ASSERT_EQ(headingsOf(unmatched), (QStringList { QStringLiteral("4-1. 요약") }));
    EXPECT_EQ(unmatched.pieces[0].start, std::nullopt);
    EXPECT_EQ(unmatched.pieces[0].hasStart(), false);
    EXPECT_EQ(unmatched.pieces[0].startLabel(), QString());

    NoteSection section;
    section.text = QStringLiteral("## 가\n### 하나\n일\n### 둘\n이");
    section.majorIndex = 0;
    section.segmentId = 9;
    // One start for two subtopics: the second must come out unset instead of reading past the end
    // of the list.
    section.subStarts = { 30.0 };
    const NoteCard shortStarts = noteCardOf(section, 1, 0, segmentStarts);
    EXPECT_FALSE(shortStarts.playable()) << "segment 9 is not in the script";
    ASSERT_EQ(shortStarts.pieces.size(), 2);
    EXPECT_EQ(shortStarts.pieces[0].start, 30.0);
    EXPECT_EQ(shortStarts.pieces[1].start, std::nullopt) << "beyond the known starts";
}

TEST(NoteCard, AMajorOfOnlyItsHeadingHasATitleAndNoBodyOrAnchor)
{
    const NoteCard last = cardsOf(majorsText).last();
    EXPECT_TRUE(last.hasTitle);
    EXPECT_EQ(last.title, QStringLiteral("5. 맺음"));
    EXPECT_TRUE(last.major);
    EXPECT_TRUE(last.body.isEmpty());
    EXPECT_TRUE(last.pieces.isEmpty());
    EXPECT_FALSE(last.sectionAnchor());
    // Segment 6 gives the card a time to play from even though there is no body to anchor.
    EXPECT_EQ(last.playStart, 400.0);
}

} // namespace
} // namespace tavoni
