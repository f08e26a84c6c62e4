/*
 * Checks how timed boxes are matched to majors, how a box's numbered items are cut into chunks and
 * renumbered, and how boxes are read from a variant list. The pairing table uses boxes that differ
 * in their start alone. The text tests then pass pairCoreBox a markdown text, a major number and a
 * count of subsections, and compare both the whole markdown and the chunks it returns.
 */
#include "app/core/list_parse_ledger.h"
#include "app/models/notes/core_box.h"
#include "app/models/notes/core_box_pairing.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace {

using tavoni::CoreBox;
using tavoni::CoreBoxChunk;
using tavoni::pairBoxesWithMajors;
using tavoni::pairCoreBox;
using Starts = QList<std::optional<double>>;
using Pairs = QList<std::optional<int>>;
constexpr std::nullopt_t none = std::nullopt;

QList<CoreBox> boxesAt(std::initializer_list<double> starts)
{
    QList<CoreBox> boxes;
    for (double s : starts)
        boxes.append({ s, QStringLiteral("box") });
    return boxes;
}

TEST(CoreBoxPairing, ClosestPairsWinWithinASecond)
{
    const struct
    {
        const char *name;
        QList<CoreBox> boxes;
        Starts majors;
        // One entry per major, in the order of majors, holding the index of its box or none.
        // Nearer pairs go first: with boxes at 5.0 and 5.1, major 0 at 5.0 takes box 0 at no
        // distance, so major 1 at 5.05, equally far from both, is left with box 1.
        Pairs expected;
    } cases[] = {
        { "closest box wins", boxesAt({ 100.2, 100.5 }), { 100.4 }, { 1 } },
        { "closest major wins", boxesAt({ 50.0 }), { 49.6, 50.3 }, { none, 0 } },
        { "tie goes to the lower major", boxesAt({ 10.0 }), { 9.5, 10.5 }, { 0, none } },
        { "tie goes to the lower box", boxesAt({ 9.5, 10.5 }), { 10.0 }, { 0 } },
        { "a major without a time gets nothing", boxesAt({ 0.0 }), { none, 0.0 }, { none, 0 } },
        { "a second away is too far", boxesAt({ 11.0, 8.9 }), { 10.0 }, { none } },
        { "each box once, each major once", boxesAt({ 5.0, 5.1 }), { 5.0, 5.05 }, { 0, 1 } },
        { "no majors", boxesAt({ 1.0 }), {}, {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(pairBoxesWithMajors(c.boxes, c.majors), c.expected) << c.name;

    // The two lists run in opposite order, so a lookup that merely returned its argument would
    // fail: major 0 at 60.2 belongs to box 1 at 60.0. Indexes 2 and -1 lie outside the two majors
    // and give none.
    const QList<CoreBox> boxes = boxesAt({ 0.0, 60.0 });
    const Starts majors { 60.2, 0.1 };
    EXPECT_EQ(tavoni::boxIndexForMajor(boxes, majors, 0), 1);
    EXPECT_EQ(tavoni::boxIndexForMajor(boxes, majors, 1), 0);
    EXPECT_EQ(tavoni::boxIndexForMajor(boxes, majors, 2), none);
    EXPECT_EQ(tavoni::boxIndexForMajor(boxes, majors, -1), none);
}

const QString threeItems
    = QStringLiteral("핵심 정리\n\n**1. 세포**\n세포는 생명의 단위\n**2. 분열**\n  둘로 나뉜다  \n**3. 주기**");

TEST(CoreBoxPairing, PairedBoxesAreSplitAndRenumbered)
{
    const auto pairing = pairCoreBox(threeItems, 2, 3);
    EXPECT_TRUE(pairing.paired);
    EXPECT_EQ(pairing.boxMarkdown,
        QStringLiteral(
            "핵심 정리\n\n**2-1. 세포**\n세포는 생명의 단위\n**2-2. 분열**\n  둘로 나뉜다  \n**2-3. 주기**"));
    // The lead-in comes first, with no heading and no index, so item k sits at chunks[k + 1].
    // Chunk bodies are trimmed, while boxMarkdown above keeps the spaces around the second item's
    // text.
    const QList<CoreBoxChunk> chunks {
        { {}, QStringLiteral("핵심 정리"), none },
        { QStringLiteral("**2-1. 세포**"), QStringLiteral("세포는 생명의 단위"), 0 },
        { QStringLiteral("**2-2. 분열**"), QStringLiteral("둘로 나뉜다"), 1 },
        { QStringLiteral("**2-3. 주기**"), QString(), 2 },
    };
    EXPECT_EQ(pairing.chunks, chunks);
}

TEST(CoreBoxPairing, UnpairedBoxesKeepTheirNumbers)
{
    // Four subsections for three items: split, but neither renumbered nor indexed.
    const auto unpaired = pairCoreBox(threeItems, 2, 4);
    EXPECT_FALSE(unpaired.paired);
    EXPECT_EQ(unpaired.boxMarkdown, threeItems);
    ASSERT_EQ(unpaired.chunks.size(), 4);
    EXPECT_EQ(unpaired.chunks[1],
        (CoreBoxChunk { QStringLiteral("**1. 세포**"), QStringLiteral("세포는 생명의 단위"), none }));

    // Major number 0: paired and indexed, never renumbered.
    const auto unnumbered = pairCoreBox(threeItems, 0, 3);
    EXPECT_TRUE(unnumbered.paired);
    EXPECT_EQ(unnumbered.boxMarkdown, threeItems);
    EXPECT_EQ(unnumbered.chunks[3].itemIndex, 2);

    // One item: one unsplit chunk.
    const QString single = QStringLiteral("  **1. 하나**\n설명  ");
    const auto one = pairCoreBox(single, 3, 1);
    EXPECT_FALSE(one.paired);
    EXPECT_EQ(one.boxMarkdown, single);
    // The item's bold line stays in the body and the heading is empty; only the outer white space
    // goes.
    EXPECT_EQ(one.chunks, (QList<CoreBoxChunk> { { {}, QStringLiteral("**1. 하나**\n설명"), none } }));
}

TEST(CoreBoxPairing, QuotedItemsKeepTheirQuote)
{
    const auto pairing = pairCoreBox(QStringLiteral("> **1. 가**\n>  **2. 나** 끝"), 3, 2);
    EXPECT_EQ(pairing.boxMarkdown, QStringLiteral("> **3-1. 가**\n>  **3-2. 나** 끝"));
    EXPECT_EQ(pairing.chunks.size(), 2); // no lead-in
}

TEST(CoreBox, ReadsItsFieldsAndDropsMistypedBoxes)
{
    tavoni::ListParseLedger ledger;
    // The first three entries are kept: a missing or null field reads as 0 or as an empty string.
    // The last three are dropped, since the text "12" is not converted to a number nor 5 to text,
    // and a bare string is no map.
    const QVariantList items {
        QVariantMap { { QStringLiteral("start"), 12.5 }, { QStringLiteral("box_md"), QStringLiteral("a") } },
        QVariantMap { { QStringLiteral("start"), 3 } },
        QVariantMap { { QStringLiteral("start"), QVariant::fromValue(nullptr) },
            { QStringLiteral("box_md"), QVariant::fromValue(nullptr) } },
        QVariantMap { { QStringLiteral("start"), QStringLiteral("12") } },
        QVariantMap { { QStringLiteral("box_md"), 5 } },
        QStringLiteral("not a box"),
    };
    const QList<CoreBox> boxes = tavoni::readCoreBoxes(ledger, items, QStringLiteral("lecture-1"));
    EXPECT_EQ(boxes, (QList<CoreBox> { { 12.5, QStringLiteral("a") }, { 3, {} }, { 0, {} } }));
    EXPECT_EQ(ledger.droppedFor(tavoni::ListParseSite::coreBoxes, QStringLiteral("lecture-1")), 3);
}

} // namespace
