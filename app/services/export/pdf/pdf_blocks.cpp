/*
 * Turns Markdown into the flat list of blocks that the column layout places. The text is split
 * into lines, and `markdownBlocks` settles each line's kind by its first characters or by the
 * heading finder, gathering runs of quote or pipe lines on the way. A quote's body goes back
 * through `markdownBlocks`, so quotes nest by recursion. `documentBlocks` can put the contents and
 * a column break in front of the text. Contents entries and headings name their destinations
 * through the same function, which is what makes the links meet.
 */
#include "app/services/export/pdf/pdf_blocks.h"

#include "app/services/export/pdf/pdf_inline.h"
#include "app/services/export/pdf/pdf_table.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace tavoni::pdf {

namespace {

using Kind = PdfBlock::Kind;
using Role = PdfElement::Role;

const QString kKeyPointLabel = QStringLiteral("핵심 요약");
// In points. Each blank source line gives a gap of its own, so three in a row leave 15.
constexpr double kEmptyLineGap = 5;
constexpr double kTocHeadingGap = 4;

struct Line
{
    // Offset of the line in the whole text, line breaks counted: in "a\r\nb" the second line
    // starts at 3. Headings are looked up by it, so it must agree with the offsets the finder
    // gives.
    qsizetype start = 0;
    QString text;
    /// With leading white space removed.
    QString lead;
};

QList<Line> linesOf(QStringView markdown)
{
    QList<Line> lines;
    qsizetype start = 0;
    // A final line break ends the last line; it starts no empty one.
    while (start < markdown.size()) {
        qsizetype end = markdown.indexOf(u'\n', start);
        if (end < 0)
            end = markdown.size();
        QString text = markdown.sliced(start, end - start).toString();
        // The "\r" is cut from the copy only; `end` still counts it, so the offsets of later lines
        // stay true.
        if (text.endsWith(u'\r'))
            text.chop(1);
        // A line of nothing but white space ends up with an empty `lead`, which later makes it a
        // gap.
        qsizetype blanks = 0;
        while (blanks < text.size() && text[blanks].isSpace())
            ++blanks;
        lines.append({ start, text, text.sliced(blanks) });
        start = end + 1;
    }
    return lines;
}

PdfElement textElement(Role role, const QString &text, bool keyPointBold)
{
    PdfElement element;
    element.role = role;
    element.text = text;
    element.keyPointBold = keyPointBold;
    return element;
}

PdfElement gapOf(double points)
{
    PdfElement gap;
    gap.kind = PdfElement::Kind::Gap;
    gap.gap = points;
    return gap;
}

/// A heading's title as documents show it: after its marks, without emoji or inline marks.
QString headingTitle(const ExportHeading &heading)
{
    return stripInline(withoutEmoji(QStringView(heading.line).sliced(heading.prefixLength)));
}

// Gives names such as "major_2" or "sub_2_3". The contents and the text both call this, so a
// change of form moves both ends of a link together.
QString destinationOf(const ExportHeading &heading)
{
    return heading.isMajor ? QStringLiteral("major_%1").arg(heading.major)
                           : QStringLiteral("sub_%1_%2").arg(heading.major).arg(heading.sub);
}

/// A list item's marker and where its text starts, or none when the line is no list item.
std::optional<PdfElement> listItem(const Line &line, bool keyPointBold)
{
    // At most three digits: "12. abc" gives the marker "12. " and the text "abc", while "2024.
    // abc" is no list item.
    static const QRegularExpression ordered(QStringLiteral(R"(^(\d{1,3})\.\s+)"));
    const qsizetype blanks = line.text.size() - line.lead.size();
    // Only spaces count towards the level, two for each: "  - x" is level 1, three spaces are
    // still level 1, and a tab adds nothing.
    int spaces = 0;
    for (qsizetype i = 0; i < blanks; ++i)
        spaces += line.text[i] == u' ' ? 1 : 0;
    PdfElement item = textElement(Role::ListItem, {}, keyPointBold);
    item.level = spaces / 2;
    // The sign needs its space, so a line opening with "**bold**" is not taken for an item.
    if (line.lead.startsWith(QLatin1String("- ")) || line.lead.startsWith(QLatin1String("* "))) {
        item.marker = item.level == 0 ? QStringLiteral("• ") : QStringLiteral("◦ ");
        item.text = line.lead.sliced(2);
        return item;
    }
    const QRegularExpressionMatch m = ordered.match(line.lead);
    if (!m.hasMatch())
        return std::nullopt;
    item.marker = m.captured(1) + QStringLiteral(". ");
    item.text = line.lead.sliced(m.capturedEnd());
    return item;
}

// Declared early because it and `elementOf` call each other.
PdfElement boxElementOf(const PdfBlock &group);

/// A block as one part of a box: a nested quote group becomes a box of its own.
PdfElement elementOf(const PdfBlock &block)
{
    return block.kind == Kind::Quote ? boxElementOf(block) : block.element;
}

PdfElement boxElementOf(const PdfBlock &group)
{
    PdfElement box;
    box.kind = PdfElement::Kind::Box;
    box.label = group.label;
    for (const PdfBlock &part : group.parts)
        box.parts.append(elementOf(part));
    return box;
}

// Takes lines that have already lost one ">" each. Blank lines before the key-point label are
// dropped together with it; without the label the body stays whole.
PdfBlock quoteGroup(const QStringList &quoteLines, const HeadingFinder &headings, bool keyPointBold)
{
    PdfBlock group = PdfBlock::of(Kind::Quote, {});
    QStringList body = quoteLines;
    const auto firstFilled = std::find_if(
        quoteLines.begin(), quoteLines.end(), [](const QString &line) { return !line.trimmed().isEmpty(); });
    if (firstFilled != quoteLines.end() && firstFilled->trimmed() == QStringLiteral("**핵심 요약**")) {
        group.label = kKeyPointLabel;
        body = quoteLines.mid(std::distance(quoteLines.begin(), firstFilled) + 1);
        // Set before the recursion, so the colouring also reaches list items, tables and quotes
        // nested in this box.
        keyPointBold = true;
    }
    // Anchors are off, so a heading inside a quote cannot claim a destination name that a heading
    // of the main text uses.
    for (PdfBlock &part : markdownBlocks(body.join(u'\n'), headings, false, keyPointBold)) {
        // A nested quote is folded into one finished box element. The layout cuts only text and
        // tables, so such a box is placed whole.
        if (part.kind == Kind::Quote)
            group.parts.push_back(PdfBlock::of(Kind::Element, boxElementOf(part)));
        else
            group.parts.push_back(std::move(part));
    }
    return group;
}

} // namespace

std::vector<PdfBlock> markdownBlocks(
    QStringView markdown, const HeadingFinder &headings, bool anchors, bool keyPointBold)
{
    // Keyed by offset into this very text. A nested call asks the finder again about the joined
    // quote body, so keys and line starts still refer to the same string.
    QHash<qsizetype, ExportHeading> headingAt;
    for (const ExportHeading &heading : headings(markdown))
        headingAt.insert(heading.start, heading);

    const QList<Line> lines = linesOf(markdown);
    std::vector<PdfBlock> blocks;
    // The order of the tests matters: a line the finder reports as a heading is settled before the
    // list test, so a numbered heading does not become a list item.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        if (line.lead.isEmpty()) {
            blocks.push_back(PdfBlock::of(Kind::Element, gapOf(kEmptyLineGap)));
        } else if (line.lead.startsWith(u'>')) {
            QStringList quoted;
            for (; i < lines.size() && lines[i].lead.startsWith(u'>'); ++i) {
                // One level and one space go: "> > a" becomes "> a", which the recursion reads as
                // a quote again.
                QStringView rest = QStringView(lines[i].lead).sliced(1);
                if (rest.startsWith(u' '))
                    rest = rest.sliced(1);
                quoted.append(rest.toString());
            }
            // The inner loop stopped one line past the run and the outer loop steps on again;
            // without this the line after the quote would be lost.
            --i;
            blocks.push_back(quoteGroup(quoted, headings, keyPointBold));
        } else if (line.lead.startsWith(u'|')) {
            QStringList piped;
            for (; i < lines.size() && lines[i].lead.startsWith(u'|'); ++i)
                piped.append(lines[i].lead.trimmed());
            --i;
            if (const std::optional<PdfElement> table = tableOf(piped)) {
                PdfElement element = *table;
                element.keyPointBold = keyPointBold;
                blocks.push_back(PdfBlock::of(Kind::Table, element));
            } else {
                // The lines form no table, so each one is kept as a paragraph instead of being
                // dropped.
                for (const QString &piece : piped)
                    blocks.push_back(PdfBlock::of(Kind::TextRun, textElement(Role::Paragraph, piece, keyPointBold)));
            }
        } else if (line.lead.startsWith(QLatin1String("# "))) {
            const QString title = stripInline(withoutEmoji(QStringView(line.lead).sliced(2)));
            blocks.push_back(PdfBlock::of(Kind::Element, textElement(Role::Title, title, false)));
        } else if (const auto heading = headingAt.constFind(line.start); heading != headingAt.constEnd()) {
            PdfElement element = textElement(heading->isMajor ? Role::Major : Role::Sub, headingTitle(*heading), false);
            if (anchors)
                element.destination = destinationOf(*heading);
            blocks.push_back(PdfBlock::of(Kind::Element, element));
        } else if (const std::optional<PdfElement> item = listItem(line, keyPointBold)) {
            blocks.push_back(PdfBlock::of(Kind::TextRun, *item));
        } else {
            // Uses the full line, not `lead`, so a paragraph keeps its indentation.
            blocks.push_back(PdfBlock::of(Kind::TextRun, textElement(Role::Paragraph, line.text, keyPointBold)));
        }
    }
    return blocks;
}

std::vector<PdfBlock> tocBlocks(const QList<ExportHeading> &headings)
{
    PdfElement title = textElement(Role::TocHeading, QStringLiteral("목차"), false);
    title.destination = QStringLiteral("toc");
    std::vector<PdfBlock> blocks { PdfBlock::of(Kind::Element, title),
        PdfBlock::of(Kind::Element, gapOf(kTocHeadingGap)) };

    QList<PdfElement> entries;
    for (const ExportHeading &heading : headings) {
        PdfElement entry = textElement(heading.isMajor ? Role::TocMajor : Role::TocSub, headingTitle(heading), false);
        entry.destination = destinationOf(heading);
        // Read before the append, so just the first entry sees an empty list.
        entry.firstEntry = entries.isEmpty();
        entries.append(entry);
    }
    // Major, sub, sub gives a stack of the first two and then the second sub alone; major, major
    // gives two single lines. Tying the first sub is enough to keep its major from standing alone
    // at the foot of a column.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const bool grouped
            = entries[i].role == Role::TocMajor && i + 1 < entries.size() && entries[i + 1].role == Role::TocSub;
        if (!grouped) {
            blocks.push_back(PdfBlock::of(Kind::Element, entries[i]));
            continue;
        }
        PdfElement pair;
        pair.kind = PdfElement::Kind::Stack;
        pair.parts = { entries[i], entries[i + 1] };
        blocks.push_back(PdfBlock::of(Kind::Element, pair));
        ++i;
    }
    return blocks;
}

DocumentBlocks documentBlocks(QStringView markdown, const HeadingFinder &headings, bool withToc)
{
    DocumentBlocks document;
    // The contents use the same finder and text as the headings made below, so both carry the same
    // numbers.
    const QList<ExportHeading> found = headings(markdown);
    document.hasToc = withToc && hasSeveralMajors(found);
    if (document.hasToc) {
        document.blocks = tocBlocks(found);
        document.blocks.push_back(PdfBlock::of(Kind::ColumnBreak, {}));
    }
    std::vector<PdfBlock> text = markdownBlocks(markdown, headings, true);
    document.blocks.insert(
        document.blocks.end(), std::make_move_iterator(text.begin()), std::make_move_iterator(text.end()));
    return document;
}

} // namespace tavoni::pdf
