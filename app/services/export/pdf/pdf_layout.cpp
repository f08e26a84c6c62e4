/*
 * Fills two columns per page with blocks, top to bottom and left to right. `Layout::run` takes
 * blocks from a queue and hands each to the column break, the quote or the general path; a block
 * that has to be broken up goes back to the front of the queue in pieces. Blocks that fit in a
 * column are moved whole, and only taller ones are cut, first by `fit` and then, in an empty
 * column, by `emergency`. Sizes come from the measurer, so the cuts are found by asking it about
 * trial pieces.
 */
#include "app/services/export/pdf/pdf_layout.h"

#include "app/services/export/pdf/pdf_table.h"
#include "app/services/export/pdf/pdf_text_cuts.h"

#include <deque>
#include <functional>
#include <optional>

namespace tavoni::pdf {

namespace {

using Kind = PdfBlock::Kind;

/// A head that fits and what is left of the block.
struct Piece
{
    PdfElement head;
    // Empty when the head took everything.
    std::optional<PdfBlock> rest;
};

// Headings and titles count as cuttable, since they are text elements; gaps, stacks and boxes do
// not.
bool isCuttable(const PdfBlock &block)
{
    return block.kind == Kind::TextRun || block.kind == Kind::Table
        || (block.kind == Kind::Element && block.element.kind == PdfElement::Kind::Text);
}

PdfBlock runRest(const PdfBlock &block, const QString &rest)
{
    PdfBlock next = block;
    next.element = block.element.withText(rest, true);
    return next;
}

// The head keeps the block's own `continued` flag and only the rest is marked as continued, so the
// first piece of a list item keeps its marker.
std::optional<Piece> pieceOfText(const PdfBlock &block, const TextCut &cut)
{
    Piece piece { block.element.withText(cut.head, block.element.continued), std::nullopt };
    if (!cut.rest.isEmpty())
        piece.rest = runRest(block, cut.rest);
    return piece;
}

/// Measures an element as the last part of a box that already holds `leading`.
class BoxMeasurer final : public PdfMeasurer
{
public:
    BoxMeasurer(PdfMeasurer &inner, PdfElement box)
        : m_inner(inner)
        , m_box(std::move(box))
    {
    }
    // The answer is the height of the whole box, leading parts included, so it has to be compared
    // with the room for the box and not for the element alone.
    double height(const PdfElement &element) override
    {
        PdfElement box = m_box;
        box.parts.append(element);
        return m_inner.height(box);
    }

private:
    PdfMeasurer &m_inner;
    PdfElement m_box;
};

/// `fit` of a cuttable block: the largest head whose measure is at most `available`.
std::optional<Piece> fit(const PdfBlock &block, double available, PdfMeasurer &measurer)
{
    if (block.kind != Kind::Table) {
        const std::optional<TextCut> cut = fittingTextCut(block.element, available, measurer);
        return cut ? pieceOfText(block, *cut) : std::nullopt;
    }
    const PdfElement &table = block.element;
    if (table.rows.isEmpty()) {
        if (measurer.height(table) <= available)
            return Piece { table, std::nullopt };
        return std::nullopt;
    }
    // Binary search for the most rows that fit, which relies on height growing with the rows. With
    // 5 rows of which 3 fit it tries 3 (fits), then 4 (too tall), and stops with `best` at 3; rows
    // 4 and 5 become the rest. It starts at 1, so a header is not left alone above its rows.
    qsizetype low = 1;
    qsizetype high = table.rows.size();
    qsizetype best = 0;
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        if (measurer.height(tablePiece(table, 0, mid)) <= available) {
            best = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    if (best == 0)
        return std::nullopt;
    Piece piece { tablePiece(table, 0, best), std::nullopt };
    if (best < table.rows.size())
        piece.rest = PdfBlock::of(Kind::Table, tablePiece(table, best, table.rows.size() - best));
    return piece;
}

/// The first body row of a table as one paragraph per cell, each led by its column's header, and the table's rest:
/// a row taller than a column would otherwise run below the text area.
std::vector<PdfBlock> rowAsParagraphs(const PdfBlock &table)
{
    std::vector<PdfBlock> blocks;
    const PdfElement &element = table.element;
    // The table must have a row. The caller gets here only when `emergency` returned nothing,
    // which needs at least one.
    const QStringList &row = element.rows.constFirst();
    for (qsizetype i = 0; i < row.size(); ++i) {
        PdfElement paragraph;
        paragraph.role = PdfElement::Role::TableCellParagraph;
        // `value` gives an empty string for a cell beyond the last header, so a row longer than
        // the header is still set in full.
        paragraph.text = element.header.value(i) + QStringLiteral(": ") + row[i];
        blocks.push_back(PdfBlock::of(Kind::TextRun, paragraph));
    }
    if (element.rows.size() > 1)
        blocks.push_back(PdfBlock::of(Kind::Table, tablePiece(element, 1, element.rows.size() - 1)));
    return blocks;
}

/// The cut made in an empty column when `fit` finds nothing: characters for text, header and one row for a table.
/// Empty when the block is a table whose smallest piece is itself taller than the column: the caller sets its row
/// as paragraphs instead.
std::optional<Piece> emergency(const PdfBlock &block, double available, PdfMeasurer &measurer)
{
    if (block.kind != Kind::Table)
        return pieceOfText(block, emergencyTextSplit(block.element, available, measurer));
    const PdfElement &table = block.element;
    if (table.rows.isEmpty())
        return Piece { table, std::nullopt };
    if (measurer.height(tablePiece(table, 0, 1)) > available)
        return std::nullopt;
    Piece piece { tablePiece(table, 0, 1), std::nullopt };
    if (table.rows.size() > 1)
        piece.rest = PdfBlock::of(Kind::Table, tablePiece(table, 1, table.rows.size() - 1));
    return piece;
}

// Boxes the first `count` of `parts`, which must hold at least that many. A continued box has no
// label, so its height may differ from that of the opening box.
PdfElement boxOf(const PdfBlock &quote, bool continued, const std::deque<PdfBlock> &parts, qsizetype count)
{
    PdfElement box;
    box.kind = PdfElement::Kind::Box;
    box.label = continued ? QString() : quote.label;
    box.continued = continued;
    for (qsizetype i = 0; i < count; ++i)
        box.parts.append(parts[i].element);
    return box;
}

// Holds the page being filled and the position in it. `advance` leads to an empty column, and the
// loops below count on that: a piece that finds no room is tried again there and then has to be
// placed, so they end.
class Layout
{
public:
    explicit Layout(PdfMeasurer &measurer)
        : m_measurer(measurer)
    {
    }

    QList<PdfPage> run(std::vector<PdfBlock> blocks)
    {
        std::deque<PdfBlock> queue(std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
        while (!queue.empty()) {
            PdfBlock block = std::move(queue.front());
            queue.pop_front();
            switch (block.kind) {
            case Kind::ColumnBreak:
                columnBreak();
                break;
            case Kind::Quote:
                quote(block);
                break;
            default:
                cuttableOrWhole(std::move(block), queue);
                break;
            }
        }
        // The last page is added only if something stands on it, so an empty block list gives no
        // pages.
        if (!m_page.left.isEmpty() || !m_page.right.isEmpty())
            m_pages.append(m_page);
        return m_pages;
    }

private:
    // Can be negative after an uncuttable element taller than the column was placed.
    double room() const { return kColumnHeight - m_used; }
    // Looks at the elements and not at `m_used`, so an element of height 0 also counts as content.
    bool columnEmpty() const { return (m_left ? m_page.left : m_page.right).isEmpty(); }

    void advance()
    {
        if (!m_left) {
            closePage();
            return;
        }
        m_left = false;
        m_used = 0;
    }

    void place(const PdfElement &element, double height)
    {
        (m_left ? m_page.left : m_page.right).append(element);
        m_used += height;
    }

    void columnBreak()
    {
        // While the first page is open, the break goes to the next column: contents that end in
        // the left column let the text start in the right one, and contents that end in the right
        // column send it to page 2.
        if (m_pages.isEmpty()) {
            if (m_left && m_used > 0)
                advance();
            else if (!m_left && !columnEmpty())
                advance();
            return;
        }
        // On later pages the break closes the whole page. An untouched page is left as it is, so
        // no blank one appears; an empty right column means the left one was filled.
        if (m_used > 0 || (!m_left && columnEmpty()))
            closePage();
    }

    void closePage()
    {
        m_pages.append(m_page);
        m_page = {};
        m_left = true;
        m_used = 0;
    }

    void cuttableOrWhole(PdfBlock block, std::deque<PdfBlock> &queue)
    {
        const double height = m_measurer.height(block.element);
        // Tested before the whole-block path, which would place a stack of any height in one
        // piece.
        if (block.element.kind == PdfElement::Kind::Stack && height > kColumnHeight) {
            // Lines kept together cannot stay together in any column: each goes on by itself.
            std::vector<PdfBlock> lines;
            for (const PdfElement &line : block.element.parts)
                lines.push_back(PdfBlock::of(Kind::Element, line));
            // Put at the front, so the lines come before the blocks still waiting.
            queue.insert(queue.begin(), lines.begin(), lines.end());
            return;
        }
        // With 100 points left, a paragraph of 120 that a full column can hold moves on uncut. An
        // uncuttable block too tall for any column is placed at the top of an empty one.
        if (height <= kColumnHeight || !isCuttable(block)) {
            if (!columnEmpty() && m_used + height > kColumnHeight)
                advance();
            place(block.element, height);
            return;
        }
        std::optional<PdfBlock> current = std::move(block);
        // Each turn tries the room left, then an empty column, and only there the emergency cut.
        // The rest of a cut block starts in the next column.
        while (current) {
            std::optional<Piece> piece = fit(*current, room(), m_measurer);
            if (!piece && !columnEmpty()) {
                advance();
                continue;
            }
            if (!piece)
                piece = emergency(*current, room(), m_measurer);
            if (!piece) {
                // Not even the header and one row fit in an empty column. The paragraphs and the
                // remaining table go through the queue as new blocks, in their old order.
                std::vector<PdfBlock> paragraphs = rowAsParagraphs(*current);
                queue.insert(queue.begin(), paragraphs.begin(), paragraphs.end());
                return;
            }
            place(piece->head, m_measurer.height(piece->head));
            current = std::move(piece->rest);
            if (current)
                advance();
        }
    }

    // Sets a quote as one box per column. If the first two of three short parts fit, they form the
    // labelled box and the third follows in the next column in a box without a label. A group
    // without parts draws nothing.
    void quote(const PdfBlock &group)
    {
        std::deque<PdfBlock> parts(group.parts.begin(), group.parts.end());
        bool continued = false;
        while (!parts.empty()) {
            const qsizetype total = qsizetype(parts.size());
            qsizetype fitting = 0;
            // Measures the box as it would be drawn, so its label and frame are counted with the
            // parts.
            while (fitting < total && m_measurer.height(boxOf(group, continued, parts, fitting + 1)) <= room())
                ++fitting;

            if (fitting < total && isCuttable(parts[fitting])) {
                const PdfBlock &part = parts[fitting];
                std::deque<PdfBlock> alone { part };
                // A part is cut only if it is too tall for a column even in a box by itself;
                // otherwise it waits for the next box whole.
                if (m_measurer.height(boxOf(group, continued, alone, 1)) > kColumnHeight) {
                    BoxMeasurer inBox(m_measurer, boxOf(group, continued, parts, fitting));
                    std::optional<Piece> piece = fit(part, room(), inBox);
                    bool exploded = false;
                    // When whole parts already fit before it, a part that cannot be cut here is
                    // left for the next column, and those parts are placed further down.
                    if (!piece && fitting == 0) {
                        if (!columnEmpty()) {
                            advance();
                            continue;
                        }
                        piece = emergency(part, room(), inBox);
                        if (!piece) {
                            // Made before `pop_front`, because `part` refers to the very entry
                            // that is removed.
                            std::vector<PdfBlock> paragraphs = rowAsParagraphs(part);
                            parts.pop_front();
                            parts.insert(parts.begin(), paragraphs.begin(), paragraphs.end());
                            exploded = true;
                        }
                    }
                    if (exploded)
                        continue;
                    if (piece) {
                        PdfElement box = boxOf(group, continued, parts, fitting);
                        box.parts.append(piece->head);
                        place(box, m_measurer.height(box));
                        // Runs to `fitting` inclusive: the cut part leaves the list along with the
                        // whole ones, and its rest takes its place at the front.
                        for (qsizetype i = 0; i <= fitting; ++i)
                            parts.pop_front();
                        if (piece->rest)
                            parts.push_front(std::move(*piece->rest));
                        if (!parts.empty()) {
                            continued = true;
                            advance();
                        }
                        continue;
                    }
                }
            }

            if (fitting == 0) {
                if (!columnEmpty()) {
                    advance();
                    continue;
                }
                // An uncuttable part too tall for an empty column is placed all the same; with 0
                // the loop would not move on.
                fitting = 1;
            }
            const PdfElement box = boxOf(group, continued, parts, fitting);
            place(box, m_measurer.height(box));
            for (qsizetype i = 0; i < fitting; ++i)
                parts.pop_front();
            // The column is left only while parts remain, so the next block can follow under the
            // last box.
            if (!parts.empty()) {
                continued = true;
                advance();
            }
        }
    }

    PdfMeasurer &m_measurer;
    QList<PdfPage> m_pages;
    PdfPage m_page;
    // Height taken in the current column, in points.
    double m_used = 0;
    bool m_left = true;
};

} // namespace

QList<PdfPage> layoutTwoColumns(std::vector<PdfBlock> blocks, PdfMeasurer &measurer)
{
    return Layout(measurer).run(std::move(blocks));
}

} // namespace tavoni::pdf
