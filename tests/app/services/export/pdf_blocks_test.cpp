/*
 * Follows the PDF export from Markdown to drawn pages without making a real PDF. Text is first
 * split into blocks, with a list of contents in front when there is more than one major heading;
 * inline marks then become spans, and finished pages are drawn on a canvas that only records.
 * Destination names tie the stages together: the contents entries and the headings share names
 * such as "major_1", and the back links on later pages lead to "toc". The last test patches the
 * creation date in finished bytes, where the length must not change.
 */
#include "app/services/export/export_headings.h"
#include "app/services/export/pdf/pdf_blocks.h"
#include "app/services/export/pdf/pdf_canvas.h"
#include "app/services/export/pdf/pdf_date.h"
#include "app/services/export/pdf/pdf_inline.h"
#include "app/services/export/pdf/pdf_pages.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tavoni::exportHeadings;
using tavoni::pdf::documentBlocks;
using tavoni::pdf::InlineSpan;
using tavoni::pdf::inlineSpans;
using tavoni::pdf::markdownBlocks;
using tavoni::pdf::PdfBlock;
using tavoni::pdf::PdfElement;
using Kind = PdfBlock::Kind;
using Role = PdfElement::Role;

// Destinations come from this finder's count. With the 0 passed here the first major is major_1,
// and a sub heading ahead of it gets sub_0_1.
const tavoni::pdf::HeadingFinder headings = [](QStringView text) { return exportHeadings(text, 0); };

std::vector<PdfBlock> blocksOf(const QString &markdown)
{
    return markdownBlocks(markdown, headings, true);
}

// Titles and headings lose their emoji and inline marks at once, while list items and paragraphs
// keep theirs, as in "항목 **굵게**", for a later step to turn into spans. Two blanks of indent make
// one list level, so four give level 2.
TEST(PdfBlocks, EachKindOfLineBecomesItsBlock)
{
    const struct
    {
        const char *name;
        QString markdown;
        Kind kind;
        PdfElement::Kind element;
        Role role;
        QString text;
        // Cases that leave out the last three fields still test them: the block must then have no
        // destination, no marker and level 0.
        QString destination = {};
        QString marker = {};
        int level = 0;
    } cases[] = {
        { "title without emoji and marks", "# 🎯 **강의** 제목", Kind::Element, PdfElement::Kind::Text, Role::Title,
            "강의 제목" },
        { "major heading with its destination", "## 📌 1. `개요`", Kind::Element, PdfElement::Kind::Text, Role::Major,
            "1. 개요", "major_1" },
        { "sub heading before any major", "### 0-1. 세부", Kind::Element, PdfElement::Kind::Text, Role::Sub,
            "0-1. 세부", "sub_0_1" },
        { "bullet at level 0", "- 항목 **굵게**", Kind::TextRun, PdfElement::Kind::Text, Role::ListItem,
            "항목 **굵게**", {}, "• " },
        { "bullet nested by its blanks", "    * 안쪽", Kind::TextRun, PdfElement::Kind::Text, Role::ListItem, "안쪽",
            {}, "◦ ", 2 },
        { "numbered item", "12.  순서", Kind::TextRun, PdfElement::Kind::Text, Role::ListItem, "순서", {}, "12. " },
        { "a four-digit number is a paragraph", "1234. 연도", Kind::TextRun, PdfElement::Kind::Text, Role::Paragraph,
            "1234. 연도" },
        { "empty line", "   ", Kind::Element, PdfElement::Kind::Gap, Role::Paragraph, {} },
        { "table", "| 가 | 나 |\n|---|---|\n| 1 | 2 |", Kind::Table, PdfElement::Kind::Table, Role::Paragraph, {} },
        { "separator rows only: paragraphs", "|---|", Kind::TextRun, PdfElement::Kind::Text, Role::Paragraph, "|---|" },
        { "a heading inside a code fence is a paragraph", "```\n## 코드\n```", Kind::TextRun, PdfElement::Kind::Text,
            Role::Paragraph, "```" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Held in a variable because the reference below points into it. Only the first block is
        // compared, which for the fenced case is the fence line itself.
        const std::vector<PdfBlock> blocks = blocksOf(c.markdown);
        ASSERT_FALSE(blocks.empty());
        const PdfBlock &block = blocks.front();
        EXPECT_EQ(block.kind, c.kind);
        EXPECT_EQ(block.element.kind, c.element);
        EXPECT_EQ(block.element.role, c.role);
        EXPECT_EQ(block.element.text, c.text);
        EXPECT_EQ(block.element.destination, c.destination);
        EXPECT_EQ(block.element.marker, c.marker);
        EXPECT_EQ(block.element.level, c.level);
    }

    // The table saw only the opening fence; this looks at the line inside it. All three lines
    // become blocks, the fences included.
    const std::vector<PdfBlock> fenced = blocksOf("```\n## 코드\n```");
    ASSERT_EQ(fenced.size(), 3u);
    EXPECT_EQ(fenced[1].element.role, Role::Paragraph);
    // Only the headings outside the fence are counted.
    const std::vector<PdfBlock> after = blocksOf("```\n## 코드\n```\n## 밖");
    EXPECT_EQ(after.back().element.destination, "major_1");
}

// Consecutive quoted lines form one block, and its parts go through the same rules as lines
// outside a box.
TEST(PdfBlocks, QuotesBecomeBoxesAndOnlyTheKeyPointBoxIsLabelled)
{
    const std::vector<PdfBlock> keyPoint = blocksOf("> **핵심 요약**\n>\n> **1.** 첫째\n> - 둘째");
    ASSERT_EQ(keyPoint.size(), 1u);
    const PdfBlock &box = keyPoint.front();
    EXPECT_EQ(box.kind, Kind::Quote);
    EXPECT_EQ(box.label, "핵심 요약");
    // Four lines give three parts: the label line moves into the label, and the bare ">" after it
    // stays as a gap.
    ASSERT_EQ(box.parts.size(), 3u);
    EXPECT_EQ(box.parts[0].element.kind, PdfElement::Kind::Gap);
    EXPECT_EQ(box.parts[1].element.text, "**1.** 첫째");
    // Set in the labelled box only; the plain quote below has it off.
    EXPECT_TRUE(box.parts[1].element.keyPointBold);
    EXPECT_EQ(box.parts[2].element.role, Role::ListItem);

    const std::vector<PdfBlock> plain = blocksOf("> 인용\n> ## 안의 제목\n> > 중첩");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_TRUE(plain.front().label.isEmpty());
    ASSERT_EQ(plain.front().parts.size(), 3u);
    EXPECT_FALSE(plain.front().parts[0].element.keyPointBold);
    // Headings inside a box carry no destination: only the text's own headings are linked to.
    EXPECT_EQ(plain.front().parts[1].element.role, Role::Major);
    EXPECT_TRUE(plain.front().parts[1].element.destination.isEmpty());
    // A quote within a quote becomes a box element with parts of its own, not a second block.
    EXPECT_EQ(plain.front().parts[2].element.kind, PdfElement::Kind::Box);
    ASSERT_EQ(plain.front().parts[2].element.parts.size(), 1u);
    EXPECT_EQ(plain.front().parts[2].element.parts[0].text, "중첩");
}

// The contents come first in the block list: their heading, a gap, the entries, then a column
// break before the text itself. Six headings stand in the Markdown, but the title gets no entry.
TEST(PdfBlocks, ContentsListEveryHeadingAndKeepAMajorWithItsFirstSub)
{
    const QString markdown = QStringLiteral("# 제목\n## 1. 가\n### 1-1. 가가\n### 1-2. 가나\n## 2. 나\n## 3. 다\n");
    const tavoni::pdf::DocumentBlocks document = documentBlocks(markdown, headings, true);
    ASSERT_TRUE(document.hasToc);
    const std::vector<PdfBlock> &blocks = document.blocks;
    ASSERT_GE(blocks.size(), 7u);
    EXPECT_EQ(blocks[0].element.role, Role::TocHeading);
    // The name that the back links of later pages refer to.
    EXPECT_EQ(blocks[0].element.destination, "toc");
    EXPECT_EQ(blocks[1].element.kind, PdfElement::Kind::Gap);
    // A major and its first sub share one stack, so a column cannot end between them. Further subs
    // are blocks of their own, and a major without subs stands alone, as blocks 4 and 5 show.
    const PdfElement &group = blocks[2].element;
    ASSERT_EQ(group.kind, PdfElement::Kind::Stack);
    ASSERT_EQ(group.parts.size(), 2);
    EXPECT_EQ(group.parts[0].role, Role::TocMajor);
    EXPECT_EQ(group.parts[0].destination, "major_1");
    // True for the very first entry only; the second major below has it off.
    EXPECT_TRUE(group.parts[0].firstEntry);
    EXPECT_EQ(group.parts[1].destination, "sub_1_1");
    EXPECT_EQ(blocks[3].element.role, Role::TocSub);
    EXPECT_EQ(blocks[3].element.destination, "sub_1_2");
    EXPECT_EQ(blocks[3].element.text, "1-2. 가나");
    EXPECT_EQ(blocks[4].element.destination, "major_2");
    EXPECT_FALSE(blocks[4].element.firstEntry);
    EXPECT_EQ(blocks[5].element.destination, "major_3");
    EXPECT_EQ(blocks[6].kind, Kind::ColumnBreak);
    EXPECT_EQ(blocks[7].element.role, Role::Title);

    // Two separate reasons for no contents: too few major headings although they were asked for,
    // or the Markdown from above, which has enough, with the request turned off.
    const struct
    {
        const char *name;
        QString markdown;
        bool withToc;
    } without[] = {
        { "one major heading", "## 1. 가\n### 1-1. 나\n", true },
        { "the item carries no contents", markdown, false },
    };
    for (const auto &c : without) {
        SCOPED_TRACE(c.name);
        const tavoni::pdf::DocumentBlocks plain = documentBlocks(c.markdown, headings, c.withToc);
        EXPECT_FALSE(plain.hasToc);
        // Neither the heading nor the column break after it may be left over, or the text would
        // not start in the first column.
        for (const PdfBlock &block : plain.blocks) {
            EXPECT_NE(block.kind, Kind::ColumnBreak);
            EXPECT_NE(block.element.role, Role::TocHeading);
        }
    }
}

// A link needs http or https with a host, or mailto. The scheme is compared without regard to
// case, but the address is kept as written. For other links the label stays as plain text and the
// address is dropped. The address ends at the first ")", so "javascript:alert(1))" leaves one ")"
// behind. Neighbouring plain pieces are joined into one span.
TEST(PdfInline, OnlyWebAndMailLinksBecomeLinks)
{
    const struct
    {
        const char *name;
        QString text;
        QList<InlineSpan> spans;
    } cases[] = {
        { "https", "출처: [원본 강의](https://example.com/v?a=1)",
            { { InlineSpan::Kind::Plain, "출처: ", {} },
                { InlineSpan::Kind::Link, "원본 강의", "https://example.com/v?a=1" } } },
        { "http in capitals", "[a](HTTP://EXAMPLE.COM)", { { InlineSpan::Kind::Link, "a", "HTTP://EXAMPLE.COM" } } },
        { "mailto", "[메일](mailto:help@example.com)",
            { { InlineSpan::Kind::Link, "메일", "mailto:help@example.com" } } },
        { "javascript stays text", "앞 [눌러](javascript:alert(1)) 뒤",
            { { InlineSpan::Kind::Plain, "앞 눌러) 뒤", {} } } },
        { "file stays text", "[암호](file:///etc/passwd)", { { InlineSpan::Kind::Plain, "암호", {} } } },
        { "a custom handler stays text", "[열기](tavoni-book://page/3)", { { InlineSpan::Kind::Plain, "열기", {} } } },
        { "http without a host stays text", "[x](http:relative)", { { InlineSpan::Kind::Plain, "x", {} } } },
        { "bold and code", "**굵게** 와 `코드`",
            { { InlineSpan::Kind::Bold, "굵게", {} }, { InlineSpan::Kind::Plain, " 와 코드", {} } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inlineSpans(c.text), c.spans);
    }
    // Single-asterisk emphasis is a mark in table cells only.
    EXPECT_EQ(inlineSpans(u"*기울임*", true), (QList<InlineSpan> { { InlineSpan::Kind::Plain, "기울임", {} } }));
    EXPECT_EQ(inlineSpans(u"*기울임*", false), (QList<InlineSpan> { { InlineSpan::Kind::Plain, "*기울임*", {} } }));
}

/// Records what each page draws.
class RecordingCanvas final : public tavoni::pdf::PdfCanvas
{
public:
    // A copy of the element and the place it was drawn at.
    struct Drawn
    {
        PdfElement element;
        QPointF at;
    };
    // One entry for each begun page, in drawing order.
    std::vector<std::vector<Drawn>> pages;

    // The calls with empty bodies are part of the interface, but nothing here is asserted about
    // them.
    void setMetadata(const tavoni::pdf::PdfMetadata &) override { }
    void beginPage() override { pages.emplace_back(); }
    void endPage() override { }
    // Adds to the page begun last, so beginPage() has to come first; without it there would be no
    // last entry to add to.
    void drawElement(const PdfElement &element, QPointF at, double) override
    {
        pages.back().push_back({ element, at });
    }
    void fill(const QRectF &, quint32) override { }
    void rule(const QLineF &, double, quint32) override { }
    void uriLink(const QRectF &, const QString &) override { }
    void destinationLink(const QRectF &, const QString &) override { }
    void destination(const QString &, QPointF) override { }
};

class TenPointMeasurer final : public tavoni::pdf::PdfMeasurer
{
public:
    // The same height for everything, so positions depend on the layout alone and not on fonts.
    double height(const PdfElement &) override { return 10; }
};

TEST(PdfPages, EveryPageIsNumberedAndLaterOnesLinkBackToTheContents)
{
    PdfElement line;
    line.text = QStringLiteral("본문");
    // Three equal pages with one line in each of their two columns. The pages are already filled,
    // so only what drawPages() adds around them is under test.
    const QList<tavoni::pdf::PdfPage> pages(3, tavoni::pdf::PdfPage { { line }, { line } });
    for (const bool hasToc : { true, false }) {
        SCOPED_TRACE(hasToc ? "with contents" : "without contents");
        RecordingCanvas canvas;
        TenPointMeasurer measurer;
        tavoni::pdf::drawPages(pages, hasToc, measurer, canvas);
        ASSERT_EQ(canvas.pages.size(), 3u);
        for (std::size_t p = 0; p < canvas.pages.size(); ++p) {
            QStringList numbers;
            QStringList backLinks;
            for (const RecordingCanvas::Drawn &drawn : canvas.pages[p]) {
                if (drawn.element.role == Role::PageNumber) {
                    numbers.append(drawn.element.text);
                    // Under the text area, where no column reaches.
                    EXPECT_GE(drawn.at.y(), tavoni::pdf::kMarginTop + tavoni::pdf::kColumnHeight);
                }
                if (drawn.element.role == Role::TocButton) {
                    backLinks.append(drawn.element.destination);
                    // Above the text area, just as the page number is below it.
                    EXPECT_LT(drawn.at.y(), tavoni::pdf::kMarginTop);
                }
            }
            // Comparing whole lists also proves that each page has exactly one number, from "1 /
            // 3" to "3 / 3".
            EXPECT_EQ(numbers, QStringList { QStringLiteral("%1 / 3").arg(p + 1) });
            // The first page gets no back link even with contents; without contents no page has
            // one.
            EXPECT_EQ(backLinks, hasToc && p > 0 ? QStringList { "toc" } : QStringList {});
        }
    }
}

// A PDF finds its objects by byte offsets, so a longer date would shift whatever follows it and
// make the offsets wrong.
TEST(PdfDate, TheCreationDateIsRewrittenInPlace)
{
    const QDateTime moment(QDate(2026, 12, 17), QTime(5, 49, 29), Qt::UTC);
    EXPECT_EQ(tavoni::pdf::writerCreationDate(moment), "2026-12-17T05:49:29+00:00");
    // The new date needs three more bytes, "D:" in front and an apostrophe at the end. The three
    // blanks before the key make room for them, which keeps the size and everything after the date
    // in place.
    const QByteArray before = "<< /Title (T)\n   /CreationDate (20261217054929+00'00)\n>>\nxref 12";
    QByteArray pdf = before;
    tavoni::pdf::rewriteCreationDate(pdf, moment);
    EXPECT_EQ(pdf.size(), before.size());
    EXPECT_TRUE(pdf.contains("/CreationDate (D:20261217054929+00'00')")) << pdf.toStdString();
    EXPECT_TRUE(pdf.endsWith(">>\nxref 12"));

    // A date in another form, here with "D:" and a closing "Z", is not matched and stays byte for
    // byte the same.
    QByteArray other = "   /CreationDate (D:20261217054929Z)";
    tavoni::pdf::rewriteCreationDate(other, moment);
    EXPECT_EQ(other, "   /CreationDate (D:20261217054929Z)");
}

} // namespace
