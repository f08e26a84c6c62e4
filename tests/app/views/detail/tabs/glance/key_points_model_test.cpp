/*
 * Builds note sections by hand and checks what the model functions make of them, with no window or
 * event loop. Sections go into keyPointsCardsOf, which turns those with a usable box into numbered
 * cards and splits a box into points; keyPointsJumpOf then searches such cards for the place where
 * a jump lands. keyPointsPhaseOf is tested apart from these, on load states alone. Apart from the
 * first, the tests are tables of named cases run in a loop, so a failure message tells which case
 * it was.
 */
#include "app/views/detail/tabs/glance/key_points_model.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QList>

#include <optional>

namespace tavoni {
namespace {

// Subtopic i takes its start from subStarts[i] and its id from subIds[i], so both lists must
// follow the order of the ### lines in the text. The defaults describe a major without known
// subtopics or segment.
NoteSection majorSection(const QString &text, std::optional<QString> box, int majorIndex,
    std::optional<double> majorStart, QList<std::optional<double>> subStarts = {},
    QList<std::optional<qint64>> subIds = {}, std::optional<qint64> segmentId = std::nullopt)
{
    NoteSection section;
    section.text = text;
    section.boxMd = std::move(box);
    section.majorIndex = majorIndex;
    section.majorStart = majorStart;
    section.subStarts = std::move(subStarts);
    section.subIds = std::move(subIds);
    section.segmentId = segmentId;
    return section;
}

QStringList titlesOf(const QList<KeyPointsCard> &cards)
{
    QStringList titles;
    for (const KeyPointsCard &card : cards)
        titles.append(card.title);
    return titles;
}

TEST(KeyPointsCards, EveryMajorCountsSoACardKeepsItsTrueNumberPastMajorsWithoutABox)
{
    // The preamble has a numbered box but no ## heading, and it is built without majorSection so
    // that its major fields keep their defaults. It must give neither a card nor a number.
    NoteSection preamble;
    preamble.text = QStringLiteral("들어가며");
    preamble.boxMd = QStringLiteral("**1.** 머리말에 붙은 상자");
    const QList<NoteSection> sections {
        preamble,
        majorSection(QStringLiteral("## 도입\n본문"), std::nullopt, 0, 0),
        majorSection(
            QStringLiteral("## 📘 **미분**\n### 정의\n### 예"), QStringLiteral("**1.** 정의\n**2.** 예"), 1, 60),
        majorSection(QStringLiteral("## 적분\n본문"), QStringLiteral(" \n\t"), 2, 120),
        // A heading without a blank after the marks is not a major and does not count.
        majorSection(QStringLiteral("##붙은 제목\n본문"), QStringLiteral("요점"), 3, 150),
        majorSection(QStringLiteral("## 정리"), QStringLiteral("요점"), 4, 180),
    };
    // Traced by heading: 도입 takes 1 and has no box, 미분 takes 2 and gives a card, 적분 takes 3 but
    // its box is blank, the heading joined to its marks is passed over, and 정리 takes 4. That 정리
    // also has majorIndex 4 is a coincidence: the index starts at 0 but includes the heading
    // passed over.
    const QList<KeyPointsCard> cards = keyPointsCardsOf(sections, {}, false);
    // The number goes after the emoji and before the bold marks, so the Markdown stays intact. The
    // shown title then drops the ## marks, the emoji and the asterisks.
    EXPECT_EQ(titlesOf(cards), (QStringList { QStringLiteral("## 📘 2. **미분**"), QStringLiteral("## 4. 정리") }));
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].shownTitle(), QStringLiteral("2. 미분"));
    // The number follows the majors and the index follows the cards, so the two drift apart as
    // soon as a major gives no card.
    EXPECT_EQ(cards[1].number, 4);
    EXPECT_EQ(cards[1].index, 1);
    EXPECT_EQ(cards[1].points[0].anchorKey, QStringLiteral("1#0")) << "keyed by the card's place, not the section's";

    EXPECT_TRUE(keyPointsCardsOf(keyPointsSectionsOf(std::nullopt, {}, {}), {}, true).isEmpty()) << "no notes";
}

TEST(KeyPointsCards, PointsTakeTheirSubtopicOnlyWhenTheBoxPairsWithTheSubtopics)
{
    const QString threeSubtopics = QStringLiteral("## 미분\n### 정의\n### 예\n### 응용");
    // The middle subtopic has an id but no start, so one paired box covers points with and without
    // a time.
    const QList<std::optional<double>> starts { 61, std::nullopt, 90 };
    const QList<std::optional<qint64>> ids { 11, 12, 13 };
    struct Point
    {
        QString label;
        QString body;
        std::optional<int> subIndex;
        std::optional<double> subStart;
    };
    // In these cases paired and chevron are opposites: once the points lead to their own
    // subtopics, the card gives up its chevron.
    const struct
    {
        const char *name;
        QString box;
        bool paired;
        bool chevron;
        QList<Point> points;
    } cases[] = {
        { "as many points as subtopics: renumbered under the major, each with its subtopic",
            QStringLiteral("**1. 정의**\n도함수의 정의\n\n**2. 예**\n다항식\n**3. 응용**\n접선"), true, false,
            {
                { QStringLiteral("3-1. 정의"), QStringLiteral("도함수의 정의"), 0, 61 },
                // A paired point whose subtopic has no start keeps its subtopic (and its chevron) without a time.
                { QStringLiteral("3-2. 예"), QStringLiteral("다항식"), 1, std::nullopt },
                { QStringLiteral("3-3. 응용"), QStringLiteral("접선"), 2, 90 },
            } },
        { "one numbered point is never paired", QStringLiteral("**1. 정의**\n도함수"), false, true,
            { { QString(), QStringLiteral("**1. 정의**\n도함수"), std::nullopt, std::nullopt } } },
        { "a count other than the subtopics' keeps the box's own numbers",
            QStringLiteral("**1. 정의**\n가\n**2. 예**\n나"), false, true,
            {
                { QStringLiteral("1. 정의"), QStringLiteral("가"), std::nullopt, std::nullopt },
                { QStringLiteral("2. 예"), QStringLiteral("나"), std::nullopt, std::nullopt },
            } },
    };
    for (const auto &c : cases) {
        // The two majors in front have no boxes. They raise the tested major's number to 3, hence
        // labels such as 3-1, while its card is still the first, hence anchor keys that begin with
        // 0.
        const QList<NoteSection> sections {
            majorSection(QStringLiteral("## 가\n본문"), std::nullopt, 0, 0),
            majorSection(QStringLiteral("## 나"), std::nullopt, 1, 30),
            majorSection(threeSubtopics, c.box, 2, 60, starts, ids),
        };
        const QList<KeyPointsCard> cards = keyPointsCardsOf(sections, {}, false);
        ASSERT_EQ(cards.size(), 1) << c.name;
        EXPECT_EQ(cards[0].pairing.paired, c.paired) << c.name;
        EXPECT_EQ(cards[0].chevron, c.chevron) << c.name;
        ASSERT_EQ(cards[0].points.size(), c.points.size()) << c.name;
        for (qsizetype p = 0; p < c.points.size(); ++p) {
            const KeyPoint &point = cards[0].points[p];
            // A box with a single numbered point is kept whole: the label is empty and the number
            // stays in the body.
            EXPECT_EQ(point.shownLabel, c.points[p].label) << c.name << " point " << p;
            EXPECT_EQ(point.body, c.points[p].body) << c.name << " point " << p;
            EXPECT_EQ(point.subIndex, c.points[p].subIndex) << c.name << " point " << p;
            EXPECT_EQ(point.subStart, c.points[p].subStart) << c.name << " point " << p;
            EXPECT_EQ(point.anchorKey, QStringLiteral("0#%1").arg(p)) << c.name;
        }
    }

    // The time only shows when the subtopic's start is known; the chevron shows for every paired point.
    const QList<KeyPointsCard> paired
        = keyPointsCardsOf({ majorSection(threeSubtopics, cases[0].box, 0, 60, starts, ids) }, {}, false);
    const KeyPoint &second = paired[0].points[1];
    EXPECT_TRUE(second.hasSubIndex());
    EXPECT_FALSE(second.hasStart());
    EXPECT_EQ(second.startLabel(), QString());
    EXPECT_EQ(paired[0].points[0].startLabel(), QStringLiteral("(01:01~)"));
}

TEST(KeyPointsCards, ACardPlaysFromItsLoadedSegmentElseItsMajorAndOffersEditOnlyOnEditableNotes)
{
    const QString box = QStringLiteral("요점");
    // Only segment 7 is loaded. A section naming it starts at 58.25 although its major says 60,
    // while one naming segment 9 finds nothing here and falls back to 60.
    const QHash<qint64, double> segmentStarts { { 7, 58.25 } };
    const struct
    {
        const char *name;
        NoteSection section;
        bool notesEditable;
        std::optional<double> start;
        bool chevron;
        bool canEdit;
    } cases[] = {
        { "the first segment loaded", majorSection(QStringLiteral("## 가"), box, 0, 60, {}, {}, 7), true, 58.25, true,
            true },
        { "its segment not loaded: the major's start", majorSection(QStringLiteral("## 가"), box, 0, 60, {}, {}, 9),
            false, 60, true, false },
        { "no major matched: no start and no chevron", majorSection(QStringLiteral("## 가"), box, 0, std::nullopt),
            true, std::nullopt, false, true },
    };
    for (const auto &c : cases) {
        NoteSection section = c.section;
        // The box is one plain line, so the card is unpaired and its own chevron is the one under
        // test.
        const QList<KeyPointsCard> cards = keyPointsCardsOf({ section }, segmentStarts, c.notesEditable);
        ASSERT_EQ(cards.size(), 1) << c.name;
        EXPECT_EQ(cards[0].start, c.start) << c.name;
        EXPECT_EQ(cards[0].chevron, c.chevron) << c.name;
        EXPECT_EQ(cards[0].canEdit, c.canEdit) << c.name;
    }
}

TEST(KeyPointsPhase, AFailureOutranksALoadWhichOutranksWhatWasBuilt)
{
    const AsyncListState items { .value = AsyncListValue::items };
    const AsyncListState none { .value = AsyncListValue::none };
    const AsyncListState empty { .value = AsyncListValue::empty };
    const AsyncListState loading { .loading = true };
    const AsyncListState failed { .failed = true };
    const KeyPointsLoads settled { .notesSettled = true, .majors = items, .boxes = items, .completed = true };
    // Copies the settled state before changing it, so a case differs from fully loaded in just the
    // fields it touches and cannot leak into the next.
    const auto with = [&](auto change) {
        KeyPointsLoads loads = settled;
        change(loads);
        return loads;
    };
    const struct
    {
        const char *name;
        KeyPointsLoads loads;
        // Cards already built do not hide trouble: several loading and failed cases pass true here
        // and still must not report ready.
        bool anyCard;
        KeyPointsPhase phase;
    } cases[] = {
        { "all loaded with cards", settled, true, KeyPointsPhase::ready },
        { "all loaded without cards", settled, false, KeyPointsPhase::empty },
        { "no boxes at all", with([&](KeyPointsLoads &l) { l.boxes = empty; }), false, KeyPointsPhase::empty },
        { "notes loading", with([](KeyPointsLoads &l) { l.notesSettled = false; }), true, KeyPointsPhase::loading },
        { "majors loading", with([&](KeyPointsLoads &l) { l.majors = loading; }), true, KeyPointsPhase::loading },
        { "boxes none before completion", with([&](KeyPointsLoads &l) {
             l.boxes = none;
             l.completed = false;
         }),
            true, KeyPointsPhase::loading },
        { "notes failed while the boxes load", with([&](KeyPointsLoads &l) {
             l.notesSettled = false;
             l.notesFailed = true;
             l.boxes = loading;
         }),
            false, KeyPointsPhase::failed },
        { "majors failed while the notes load", with([&](KeyPointsLoads &l) {
             l.notesSettled = false;
             l.majors = failed;
         }),
            false, KeyPointsPhase::failed },
        { "the last box load failed though a list is held", with([](KeyPointsLoads &l) { l.boxesLoadFailed = true; }),
            true, KeyPointsPhase::failed },
        { "boxes failed", with([&](KeyPointsLoads &l) { l.boxes = failed; }), true, KeyPointsPhase::failed },
    };
    for (const auto &c : cases)
        EXPECT_EQ(keyPointsPhaseOf(c.loads, c.anyCard), c.phase) << c.name;
}

TEST(KeyPointsJump, TheCardIsFoundWithinAMillisecondAndThePointByItsSubtopicsIdOrStart)
{
    const QString paired = QStringLiteral("**1.** 가\n**2.** 나");
    // The first box is one plain line, so its card is unpaired despite having two subtopics. The
    // other two boxes pair, and the third card's first subtopic has neither start nor id, which
    // tests the lookup with gaps.
    const QList<KeyPointsCard> cards = keyPointsCardsOf(
        {
            majorSection(
                QStringLiteral("## 하나\n### 가\n### 나"), QStringLiteral("한 줄 요약"), 0, 10, { 10, 20 }, { 1, 2 }),
            majorSection(QStringLiteral("## 둘\n### 가\n### 나"), paired, 1, 100, { 100, 150.25 }, { 5, 6 }),
            majorSection(
                QStringLiteral("## 셋\n### 가\n### 나"), paired, 2, 200, { std::nullopt, 230 }, { std::nullopt, 8 }),
        },
        {}, false);
    ASSERT_EQ(cards.size(), 3);
    const auto jump = [](double majorStart, double seconds, std::optional<int> subId) {
        return SectionJumpRequest { .majorStart = majorStart, .seconds = seconds, .subId = subId };
    };
    const struct
    {
        const char *name;
        SectionJumpRequest request;
        // A landing is the card's place, then the point's. -1 means no card, and an empty point
        // means the card as a whole.
        KeyPointsJump landing;
    } cases[] = {
        { "0.0005 away finds the card, the id its point", jump(100.0005, 100, 6), { 1, 1 } },
        { "0.002 away finds no card", jump(100.002, 100, 6), { -1, std::nullopt } },
        { "an id not in the card: the point by its start", jump(100, 150.2505, 99), { 1, 1 } },
        { "neither id nor start: the card itself", jump(100, 170, 99), { 1, std::nullopt } },
        { "no id: the card itself, whatever the seconds", jump(100, 150.25, std::nullopt), { 1, std::nullopt } },
        { "a subtopic without a start is found by its id", jump(200, 0, 8), { 2, 1 } },
        { "an unpaired card takes the jump itself", jump(10, 20, 2), { 0, std::nullopt } },
    };
    // The first case shows the order of the lookup: 100 seconds is the start of point 0, but id 6
    // belongs to point 1 and wins. The start is tried when an id was given and not found, as with
    // 99, where 150.2505 is close enough to 150.25.
    for (const auto &c : cases)
        EXPECT_EQ(keyPointsJumpOf(cards, c.request), c.landing) << c.name;
}

} // namespace
} // namespace tavoni
