/*
 * Exercises the two-column layout, the text cuts and the table parser with a measurer whose
 * heights are plain arithmetic, so each expected split can be worked out by hand. Layout tests
 * build blocks with `text`, `spacer` and `columnBreak`, pass them to `layoutTwoColumns`, and
 * inspect the pages through `find` and `expectInsideTextArea`. Cut tests call `fittingTextCut` and
 * `emergencyTextSplit` directly on a single element. The expected strings follow from the
 * measurer's default values, so changing those means working out the cases again.
 */
#include "app/services/export/pdf/pdf_layout.h"
#include "app/services/export/pdf/pdf_measurer.h"
#include "app/services/export/pdf/pdf_table.h"
#include "app/services/export/pdf/pdf_text_cuts.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using tavoni::pdf::emergencyTextSplit;
using tavoni::pdf::fittingTextCut;
using tavoni::pdf::kColumnHeight;
using tavoni::pdf::layoutTwoColumns;
using tavoni::pdf::PdfBlock;
using tavoni::pdf::PdfElement;
using tavoni::pdf::PdfExportError;
using tavoni::pdf::PdfMeasurer;
using tavoni::pdf::PdfPage;
using tavoni::pdf::tableOf;
using tavoni::pdf::TextCut;
using Kind = PdfBlock::Kind;

/// Text wraps every `charsPerLine` code units into lines of `lineHeight`; a table row is as tall as its tallest
/// cell and at least `rowHeight`; a box adds its label line and chrome to its parts.
class FakeMeasurer final : public PdfMeasurer
{
public:
    // With these defaults a height in points equals the number of characters that fit, in steps of
    // ten: 20 pt holds two lines, or 20 characters.
    double lineHeight = 10;
    int charsPerLine = 10;
    double rowHeight = 20;

    // Boxes and stacks add up their parts by calling this again, so nested elements are measured
    // by the same rules. The layout and the later check of its pages share this function.
    double height(const PdfElement &element) override
    {
        switch (element.kind) {
        case PdfElement::Kind::Gap:
            return element.gap;
        case PdfElement::Kind::Text:
            return textHeight(element.text);
        case PdfElement::Kind::Table: {
            double total = rowOf(element.header);
            for (const QStringList &row : element.rows)
                total += rowOf(row);
            return total;
        }
        case PdfElement::Kind::Box: {
            // A labelled box costs 30 pt on top of its parts and an unlabelled one 10 pt, so the
            // pieces of a split box differ in how much they can hold.
            double total = (element.label.isEmpty() ? 0 : 20) + 10;
            for (const PdfElement &part : element.parts)
                total += height(part);
            return total;
        }
        case PdfElement::Kind::Stack: {
            double total = 0;
            for (const PdfElement &part : element.parts)
                total += height(part);
            return total;
        }
        }
        return 0;
    }

private:
    double textHeight(const QString &text) const
    {
        // Markup characters count as text here, which the cut cases depend on. Dividing as
        // `double` keeps the fraction for `ceil`: 11 characters give 1.1, so two lines and 20 pt.
        // Empty text still takes one line.
        return std::ceil(double(std::max<qsizetype>(text.size(), 1)) / charsPerLine) * lineHeight;
    }
    double rowOf(const QStringList &cells) const
    {
        // Cells of up to 20 characters leave the row at its minimum of 20 pt; a cell of 25
        // characters wraps to three lines and raises it to 30 pt.
        double tallest = rowHeight;
        for (const QString &cell : cells)
            tallest = std::max(tallest, textHeight(cell));
        return tallest;
    }
};

// Leaves `kind` at its default, which has to be `Text` for the tests to work. The table cell role
// matters to the cuts: with it a pair of single asterisks is emphasis, without it they are
// ordinary characters.
PdfElement text(const QString &body, bool tableCell = false)
{
    PdfElement element;
    element.text = body;
    if (tableCell)
        element.role = PdfElement::Role::TableCellParagraph;
    return element;
}

/// Empty space standing for an element of `height` points, named so a test can find it.
PdfBlock spacer(double height, const QString &name = {})
{
    PdfElement element;
    element.kind = PdfElement::Kind::Gap;
    element.gap = height;
    // The measurer reads only `gap` for this kind, so the name does not change the height.
    element.text = name;
    return PdfBlock::of(Kind::Element, element);
}

PdfBlock columnBreak()
{
    return PdfBlock::of(Kind::ColumnBreak, {});
}

// The default value means "not found". The stream operator lets a failed comparison print the
// position in words.
struct Where
{
    qsizetype page = -1;
    bool left = true;
    qsizetype index = -1;
    friend bool operator==(const Where &, const Where &) = default;
    friend std::ostream &operator<<(std::ostream &os, const Where &w)
    {
        return os << "page " << w.page << (w.left ? " left #" : " right #") << w.index;
    }
};

// Goes through the pages in reading order, left column before right, and returns the first match.
// Names should be unique and not empty, since unnamed spacers have empty text.
Where find(const QList<PdfPage> &pages, const QString &name)
{
    for (qsizetype p = 0; p < pages.size(); ++p) {
        for (bool left : { true, false }) {
            const QList<PdfElement> &column = left ? pages[p].left : pages[p].right;
            for (qsizetype i = 0; i < column.size(); ++i)
                if (column[i].text == name)
                    return { p, left, i };
        }
    }
    return {};
}

/// Every page holds something and no column holds more than its height.
void expectInsideTextArea(const QList<PdfPage> &pages, FakeMeasurer &measurer)
{
    for (qsizetype p = 0; p < pages.size(); ++p) {
        EXPECT_FALSE(pages[p].left.isEmpty() && pages[p].right.isEmpty()) << "page " << p << " is empty";
        for (const QList<PdfElement> *column : { &pages[p].left, &pages[p].right }) {
            // Pass the measurer used for the layout: heights depend on its fields, and another one
            // could disagree with the layout about what fits. A column filled to exactly its
            // height is accepted.
            double used = 0;
            for (const PdfElement &element : *column)
                used += measurer.height(element);
            EXPECT_LE(used, kColumnHeight) << "page " << p << " runs below the text area";
        }
    }
}

TEST(PdfLayout, ColumnBreakSendsTheTextAfterTheContents)
{
    // The break moves to the right column only on the first page and only while that column is
    // unused; with something placed later than that, it opens a new page. In the fourth case three
    // 700 pt spacers fill page 0 and the left of page 1, the 10 pt one joins the latter, and the
    // text lands on page 2. With nothing placed before it, the break must not leave an empty
    // column.
    const struct
    {
        const char *name;
        std::vector<PdfBlock> before;
        Where text;
        qsizetype pages;
    } cases[] = {
        { "contents fitting the left column: text at the top of the right one", { spacer(300) }, { 0, false, 0 }, 1 },
        { "contents running into the right column: text on page 2", { spacer(700), spacer(200) }, { 1, true, 0 }, 2 },
        { "no contents: the break does nothing", {}, { 0, true, 0 }, 1 },
        { "later page with something placed: a new page", { spacer(700), spacer(700), spacer(700), spacer(10) },
            { 2, true, 0 }, 3 },
        { "later page, right column with something: a new page", { spacer(700), spacer(700), spacer(700), spacer(700) },
            { 2, true, 0 }, 3 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMeasurer measurer;
        std::vector<PdfBlock> blocks = c.before;
        blocks.push_back(columnBreak());
        blocks.push_back(spacer(10, QStringLiteral("text")));
        const QList<PdfPage> pages = layoutTwoColumns(blocks, measurer);
        EXPECT_EQ(find(pages, QStringLiteral("text")), c.text);
        EXPECT_EQ(pages.size(), c.pages);
        expectInsideTextArea(pages, measurer);
    }
}

TEST(PdfLayout, AParagraphMovesWholeOrIsCutAtASentenceEnd)
{
    FakeMeasurer measurer;
    // 700 pt used; 90 chars = 90 pt do not fit in the 68 pt left, and fit a column: the run moves whole.
    std::vector<PdfBlock> blocks { spacer(700), PdfBlock::of(Kind::TextRun, text(QString(89, u'a') + u'.')) };
    QList<PdfPage> pages = layoutTwoColumns(blocks, measurer);
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages[0].right.size(), 1);
    EXPECT_EQ(pages[0].right[0].text.size(), 90);

    // Taller than a column: starts in the rest of this one, its head ends a sentence.
    QString longRun;
    // Each run of seven words is a 35-character sentence including its space, and 200 words make
    // 999 characters after trimming, so 1000 pt. About 60 characters fit in the 68 pt left, and
    // the first sentence ends at 34.
    for (int i = 0; i < 200; ++i)
        longRun += i % 7 == 6 ? QStringLiteral("end. ") : QStringLiteral("word ");
    blocks = { spacer(700), PdfBlock::of(Kind::TextRun, text(longRun.trimmed())) };
    pages = layoutTwoColumns(blocks, measurer);
    // Element 0 is the spacer, so the head of the cut paragraph is element 1.
    ASSERT_GE(pages[0].left.size(), 2);
    EXPECT_TRUE(pages[0].left[1].text.endsWith(u'.')) << pages[0].left[1].text.toStdString();
    // The flag marks an element as the rest of one begun earlier.
    EXPECT_TRUE(pages[0].right[0].continued);
    expectInsideTextArea(pages, measurer);
}

TEST(PdfTextCuts, FittingCutPrefersASentenceEndAndNeverSplitsASpan)
{
    // In the first case 20 characters fit, up to "dddd", but the sentence end at 10 is not before
    // the halfway point, so the cut goes back to it. In the second, 30 fit and the sentence end at
    // 2 is too early, so the cut stays at the last word that fits, at 27. The space at the cut
    // belongs to neither side.
    const struct
    {
        const char *name;
        QString text;
        double available;
        // Empty when no cut is possible. The bold span with its asterisks is 18 characters, so 10
        // pt has no place to cut and 20 pt takes the span whole.
        std::optional<QString> head;
        QString rest;
        bool tableCell = false;
    } cases[] = {
        { "back to a sentence end in the last half", QStringLiteral("Aaaa bbbb. Cccc dddd eeee"), 20,
            QStringLiteral("Aaaa bbbb."), QStringLiteral("Cccc dddd eeee") },
        { "a sentence end in the first half is not taken", QStringLiteral("A. bbbb cccc dddd eeee ffff gggg"), 30,
            QStringLiteral("A. bbbb cccc dddd eeee ffff"), QStringLiteral("gggg") },
        { "not inside bold: nothing fits", QStringLiteral("**aaaa bbbb cccc** dddd"), 10, std::nullopt, {} },
        { "bold kept whole", QStringLiteral("**aaaa bbbb cccc** dddd"), 20, QStringLiteral("**aaaa bbbb cccc**"),
            QStringLiteral("dddd") },
        { "not inside a link", QStringLiteral("[aa bb](u) cc dd"), 10, QStringLiteral("[aa bb](u)"),
            QStringLiteral("cc dd") },
        { "not inside code", QStringLiteral("`a b c d` ee ff"), 10, QStringLiteral("`a b c d`"),
            QStringLiteral("ee ff") },
        { "the whole text when it fits", QStringLiteral("aa bb"), 10, QStringLiteral("aa bb"), QString() },
        { "a table cell's emphasis kept whole", QStringLiteral("*aa bb cc* dd"), 10, QStringLiteral("*aa bb cc*"),
            QStringLiteral("dd"), true },
        { "not inside a table cell's emphasis: nothing fits", QStringLiteral("*aa bb cc dd*"), 10, std::nullopt, {},
            true },
        { "outside a table a single asterisk is text", QStringLiteral("*aa bb cc dd*"), 10, QStringLiteral("*aa bb cc"),
            QStringLiteral("dd*") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMeasurer measurer;
        const std::optional<TextCut> cut = fittingTextCut(text(c.text, c.tableCell), c.available, measurer);
        // Must stop the test on a mismatch, because the lines below read both optionals.
        ASSERT_EQ(cut.has_value(), c.head.has_value());
        if (!cut)
            continue;
        EXPECT_EQ(cut->head, *c.head);
        EXPECT_EQ(cut->rest, c.rest);
    }
}

TEST(PdfTextCuts, EmergencyCutKeepsFormattingOnBothSides)
{
    // Unlike the fitting cut, this one may go inside a span: it closes the markup on the head and
    // opens it again on the rest. The added markers use up space too, so in 10 characters of bold
    // only six letters fit, as "**abcdef**". The link's full target is repeated on both sides,
    // leaving eight letters of its label in 20 characters.
    const struct
    {
        const char *name;
        QString text;
        // Sizes are in UTF-16 units and an emoji takes two. With room for 10, "a" and four emoji
        // make 9; a tenth unit would be half of the fifth emoji, so the head stops at 9.
        double available;
        QString head;
        QString rest;
        bool tableCell = false;
    } cases[] = {
        { "bold on both sides", QStringLiteral("**abcdefghijklmnop**"), 10, QStringLiteral("**abcdef**"),
            QStringLiteral("**ghijklmnop**") },
        { "a cut link keeps its target", QStringLiteral("[abcdefghij](http://u)"), 20,
            QStringLiteral("[abcdefgh](http://u)"), QStringLiteral("[ij](http://u)") },
        { "code on both sides", QStringLiteral("`abcdefghijkl`"), 10, QStringLiteral("`abcdefgh`"),
            QStringLiteral("`ijkl`") },
        { "a surrogate pair stays whole", QStringLiteral("a😀😀😀😀😀"), 10, QStringLiteral("a😀😀😀😀"), QStringLiteral("😀") },
        { "a word longer than the space, between characters", QStringLiteral("abcdefghijklmno"), 10,
            QStringLiteral("abcdefghij"), QStringLiteral("klmno") },
        { "a table cell's emphasis on both sides", QStringLiteral("*abcdefghijkl*"), 10, QStringLiteral("*abcdefgh*"),
            QStringLiteral("*ijkl*"), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMeasurer measurer;
        const TextCut cut = emergencyTextSplit(text(c.text, c.tableCell), c.available, measurer);
        EXPECT_EQ(cut.head, c.head);
        EXPECT_EQ(cut.rest, c.rest);
    }
}

TEST(PdfTextCuts, ACharacterThatFitsNowhereFailsTheExport)
{
    FakeMeasurer measurer;
    // A single line is now taller than an empty column, so even one character cannot be placed.
    // The split has to give up here; otherwise a layout moving the text from column to column
    // would never finish.
    measurer.lineHeight = kColumnHeight + 1;
    EXPECT_THROW(emergencyTextSplit(text(QStringLiteral("가나다")), kColumnHeight, measurer), PdfExportError);
    // Written with a catch so that the message can be compared as well, and to show that the error
    // passes through the layout unchanged.
    try {
        layoutTwoColumns({ PdfBlock::of(Kind::TextRun, text(QStringLiteral("가나다"))) }, measurer);
        FAIL() << "the layout went on";
    } catch (const PdfExportError &error) {
        EXPECT_STREQ(error.what(), "PDF 한 글자도 빈 칸에 들어가지 않습니다");
    }
}

TEST(PdfTable, PipeLinesBecomeRowsUnderOneHeader)
{
    // Separator lines are dropped and the first line left becomes the header, so a table needs no
    // alignment row. A backslash keeps a pipe inside its cell: `a \| b` is one cell reading "a |
    // b". A row with only blank cells is dropped, while "d" alone is filled up to three cells.
    const struct
    {
        const char *name;
        QStringList lines;
        std::optional<QStringList> header;
        QList<QStringList> rows;
    } cases[] = {
        { "alignment row dropped", { "| 가 | 나 |", "|---|:--:|", "| 1 | 2 |" }, QStringList { "가", "나" },
            { { "1", "2" } } },
        { "only separators: no table", { "|---|---|", "| :-- | --: |" }, std::nullopt, {} },
        { "escaped pipes kept", { "| a \\| b | c |", "| d | e |" }, QStringList { "a | b", "c" }, { { "d", "e" } } },
        { "short rows padded, empty rows dropped", { "| a | b | c |", "| | |", "| d |" }, QStringList { "a", "b", "c" },
            { { "d", "", "" } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PdfElement> table = tableOf(c.lines);
        ASSERT_EQ(table.has_value(), c.header.has_value());
        if (!table)
            continue;
        EXPECT_EQ(table->header, *c.header);
        EXPECT_EQ(table->rows, c.rows);
    }
}

TEST(PdfLayout, ALongTableRepeatsItsHeaderOnEveryPiece)
{
    QStringList lines { "| 열1 | 열2 |" };
    for (int i = 0; i < 100; ++i)
        lines.append(QStringLiteral("| r%1 | x |").arg(i));
    // Every row is at its minimum of 20 pt, so the 100 rows need 2000 pt before any header. That
    // is more than two columns hold, hence at least three pieces.
    FakeMeasurer measurer;
    const QList<PdfPage> pages
        = layoutTwoColumns({ spacer(100), PdfBlock::of(Kind::Table, *tableOf(lines)) }, measurer);
    QStringList seen;
    qsizetype pieces = 0;
    for (const PdfPage &page : pages) {
        for (const QList<PdfElement> *column : { &page.left, &page.right }) {
            for (const PdfElement &element : *column) {
                if (element.kind != PdfElement::Kind::Table)
                    continue;
                ++pieces;
                EXPECT_EQ(element.header, (QStringList { "열1", "열2" }));
                // The repeated headers are kept apart from `rows`, so this collects data rows only
                // and a count of 100 means that none was lost or doubled.
                for (const QStringList &row : element.rows)
                    seen.append(row[0]);
            }
        }
    }
    EXPECT_GT(pieces, 2);
    ASSERT_EQ(seen.size(), 100);
    EXPECT_EQ(seen.constFirst(), "r0");
    EXPECT_EQ(seen.constLast(), "r99");
    expectInsideTextArea(pages, measurer);
}

TEST(PdfLayout, AContinuedBoxHasNoLabel)
{
    PdfBlock quote = PdfBlock::of(Kind::Quote, {});
    quote.label = QStringLiteral("핵심 요약");
    // Thirty parts of 100 pt cannot share a column: seven of them with the label and frame already
    // take 730 pt, so the box has to be split several times.
    for (int i = 0; i < 30; ++i)
        quote.parts.push_back(spacer(100, QString::number(i)));
    FakeMeasurer measurer;
    const QList<PdfPage> pages = layoutTwoColumns({ quote }, measurer);
    QStringList labels;
    for (const PdfPage &page : pages)
        for (const QList<PdfElement> *column : { &page.left, &page.right })
            for (const PdfElement &box : *column)
                labels.append(box.label);
    ASSERT_GT(labels.size(), 2);
    // Taking the first label out leaves only the continued pieces for the loop below.
    EXPECT_EQ(labels.takeFirst(), "핵심 요약");
    for (const QString &label : labels)
        EXPECT_TRUE(label.isEmpty());
    expectInsideTextArea(pages, measurer);
}

TEST(PdfLayout, NothingTallerThanAColumnRunsBelowTheTextArea)
{
    // 1000 characters without a space measure 1000 pt, more than a column, and offer no word
    // boundary, so only a cut between characters can place them.
    PdfElement heading = text(QString(1000, u'h'));
    heading.role = PdfElement::Role::Major;
    PdfBlock box = PdfBlock::of(Kind::Quote, {});
    box.parts.push_back(PdfBlock::of(Kind::Element, heading));
    // Each entry is 600 pt and fits a column by itself, but the stack of two is 1200 pt and does
    // not, so the group cannot stay together.
    PdfElement tocGroup;
    tocGroup.kind = PdfElement::Kind::Stack;
    for (const PdfElement::Role role : { PdfElement::Role::TocMajor, PdfElement::Role::TocSub }) {
        PdfElement entry = text(QString(600, u't'));
        entry.role = role;
        tocGroup.parts.append(entry);
    }
    // The long cell makes its row 1000 pt tall, so splitting between rows is not enough. The
    // ordinary row after it checks that the layout can carry on with the table.
    PdfBlock tallRow = PdfBlock::of(
        Kind::Table, *tableOf({ "| 머리 | 둘 |", QStringLiteral("| %1 | b |").arg(QString(1000, u'c')), "| d | e |" }));
    const struct
    {
        const char *name;
        PdfBlock block;
    } cases[] = {
        { "a heading", PdfBlock::of(Kind::Element, heading) },
        { "a heading inside a box", box },
        { "a contents entry kept with the next", PdfBlock::of(Kind::Element, tocGroup) },
        { "a table row", tallRow },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMeasurer measurer;
        // The spacer makes each block start part of the way down a column instead of at the top.
        const QList<PdfPage> pages = layoutTwoColumns({ spacer(50), c.block }, measurer);
        expectInsideTextArea(pages, measurer);
    }

    FakeMeasurer measurer;
    // Laid out again without a spacer, so that element 0 of the first column comes from the table
    // itself.
    const QList<PdfPage> pages = layoutTwoColumns({ tallRow }, measurer);
    ASSERT_FALSE(pages.isEmpty());
    ASSERT_GE(pages[0].left.size(), 1);
    // The row's first cell, led by its header, starts the column as a paragraph.
    EXPECT_EQ(pages[0].left[0].role, PdfElement::Role::TableCellParagraph);
    EXPECT_TRUE(pages[0].left[0].text.startsWith(QStringLiteral("머리:")));
}

} // namespace
