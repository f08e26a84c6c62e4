/*
 * Turns one document element into positioned fills, rules, text layouts, links and destinations,
 * in points from the element's top-left corner, without drawing them. `lay` picks a routine by the
 * element's kind; stacks and boxes call it again for their parts and merge the results with
 * `absorb`, which shifts them into the parent's coordinates. Styled text is gathered in a
 * `RichText` first, whose byte offsets serve both the pango attributes and the link areas measured
 * after line breaking. Heights are summed from the same layouts that get drawn, so measuring and
 * drawing agree as long as both use the same width.
 */
#include "app/services/export/pdf/pango_element_layout.h"

#include "app/services/export/pdf/pdf_inline.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace tavoni::pdf {

namespace {

using Role = PdfElement::Role;

// Colours are packed as 0xRRGGBB, the order in which `colourAttribute` shifts the channels out.
constexpr quint32 kDefaultColour = 0x000000;
constexpr quint32 kAccent = 0x10B981;
constexpr quint32 kKeyPointBold = 0x0D9668;
constexpr quint32 kLinkColour = 0x0B7A4B;
constexpr quint32 kPageNumberColour = 0x757575;
constexpr quint32 kBoxFill = 0xEFFAF4;
constexpr quint32 kGridColour = 0xCCCCCC;
// Extra points between the lines of one layout; space between elements comes from `above` and
// `below` instead.
constexpr double kLineSpacing = 3.5;

/// Sizes in points.
struct TextStyle
{
    double size = 10;
    bool bold = false;
    quint32 colour = kDefaultColour;
    // Counted into the element's height and never merged with a neighbour's: in a stack, a
    // paragraph (3 below) followed by a title (7 above) leaves 10 points between them.
    double above = 0;
    double below = 0;
    // Moves the text right and narrows its wrap width by the same amount, so the right edge stays
    // put.
    double indent = 0;
    bool alignRight = false;
    /// The text is inline Markdown, not plain text.
    bool inlineMarks = false;
    // Handed on to `inlineSpans`, which parses cell text under this flag.
    bool tableCell = false;
};

// A role without a case would get the plain defaults: 10 points, black, no spacing, its Markdown
// marks printed as they stand.
TextStyle styleOf(const PdfElement &element)
{
    switch (element.role) {
    case Role::Paragraph:
        return { .below = 3, .inlineMarks = true };
    case Role::TableCellParagraph:
        return { .below = 3, .inlineMarks = true, .tableCell = true };
    case Role::ListItem:
        // Level 0 is indented by 10 points, level 2 by 10 + 24 = 34.
        return { .below = 2, .indent = 10 + 12.0 * element.level, .inlineMarks = true };
    case Role::Title:
        return { .size = 17, .bold = true, .above = 7, .below = 3 };
    case Role::Major:
        return { .size = 15, .bold = true, .colour = kAccent, .above = 7, .below = 3 };
    case Role::Sub:
        return { .size = 11, .bold = true, .above = 7, .below = 3 };
    case Role::TocHeading:
        return { .size = 17, .bold = true };
    case Role::TocMajor:
        // The 13 points set a major off from the entries before it; the first entry has none
        // before it and starts flush.
        return { .size = 10, .bold = true, .above = element.firstEntry ? 0.0 : 13.0, .below = 1.5 };
    case Role::TocSub:
        return { .size = 9, .below = 1.5, .indent = 12 };
    case Role::PageNumber:
        return { .size = 8, .colour = kPageNumberColour, .alignRight = true };
    case Role::TocButton:
        return { .size = 9, .colour = kLinkColour, .below = 4, .alignRight = true };
    }
    return {};
}

// Pango measures in units of 1/PANGO_SCALE; fonts are given absolute sizes here, so one whole unit
// is one point on the page.
double points(int pangoUnits)
{
    return double(pangoUnits) / PANGO_SCALE;
}

PangoAttribute *colourAttribute(quint32 rgb)
{
    // Pango channels have 16 bits. Multiplying by 257 maps 0 to 0 and 255 to 65535 exactly; 0x10
    // becomes 0x1010.
    const auto channel = [rgb](int shift) { return guint16(((rgb >> shift) & 0xFF) * 257); };
    return pango_attr_foreground_new(channel(16), channel(8), channel(0));
}

/// Text in several styles, built up for one pango layout.
class RichText
{
public:
    struct LinkRange
    {
        // Offsets into the UTF-8 text, in bytes and not in characters, with `end` exclusive, as
        // pango counts them.
        int start;
        int end;
        QString url;
    };

    RichText()
        : m_attributes(pango_attr_list_new(), pango_attr_list_unref)
    {
    }

    // The range is taken from the buffer size before the append. After "ab", adding one Hangul
    // syllable of three bytes covers 2 to 5; counting QString characters would put the styles and
    // links in the wrong place.
    void add(const QString &text, bool bold = false, std::optional<quint32> colour = {}, const QString &url = {})
    {
        const QByteArray bytes = text.toUtf8();
        const auto start = guint(m_text.size());
        const auto end = guint(m_text.size() + bytes.size());
        m_text += bytes;
        if (bold)
            insert(pango_attr_weight_new(PANGO_WEIGHT_BOLD), start, end);
        // Without a colour of its own, the run shows the base colour that `makeLayout` lays under
        // the whole text.
        if (colour)
            insert(colourAttribute(*colour), start, end);
        if (!url.isEmpty())
            m_links.push_back({ int(start), int(end), url });
    }

    const QByteArray &text() const { return m_text; }
    PangoAttrList *attributes() const { return m_attributes.get(); }
    const std::vector<LinkRange> &links() const { return m_links; }

private:
    // A new attribute spans the whole text, so its range has to be narrowed before it goes in. The
    // list takes ownership of it, which is why nothing frees it here.
    void insert(PangoAttribute *attribute, guint start, guint end)
    {
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(m_attributes.get(), attribute);
    }

    QByteArray m_text;
    std::unique_ptr<PangoAttrList, decltype(&pango_attr_list_unref)> m_attributes;
    std::vector<LinkRange> m_links;
};

// The result stands on its own: pango copies the text and the attributes are copied below, so
// `text` may be destroyed while the layout lives on in a `LaidElement`.
std::shared_ptr<PangoLayout> makeLayout(PangoContext *context, const QString &family, double size, bool bold,
    quint32 colour, double width, bool alignRight, const RichText &text)
{
    std::shared_ptr<PangoLayout> layout(pango_layout_new(context), g_object_unref);
    PangoFontDescription *font = pango_font_description_new();
    pango_font_description_set_family(font, family.toUtf8().constData());
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size bypasses the context's resolution, so 10 means 10 points on the page and
    // not 10 scaled by a screen's dpi.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    // The layout has made its own copy of the description.
    pango_font_description_free(font);
    // Pango takes a negative width as "do not wrap". An indent wider than the column would produce
    // one, so the width is held at one point or more.
    pango_layout_set_width(layout.get(), int(std::max(width, 1.0) * PANGO_SCALE));
    // Breaks between words where it can, and inside a word that is wider than the line, such as a
    // long address.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_spacing(layout.get(), int(kLineSpacing * PANGO_SCALE));
    pango_layout_set_alignment(layout.get(), alignRight ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    // A copy, because the base colour inserted below must not end up in the caller's own list.
    PangoAttrList *attributes = pango_attr_list_copy(text.attributes());
    // Base colour first, so the spans' own colours win over it.
    PangoAttribute *base = colourAttribute(colour);
    // G_MAXUINT reaches to the end of the text whatever its length. The list owns `base` once it
    // is inserted.
    base->start_index = 0;
    base->end_index = G_MAXUINT;
    pango_attr_list_insert_before(attributes, base);
    pango_layout_set_attributes(layout.get(), attributes);
    // The layout holds its own reference to the list by now; this drops ours.
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout.get(), text.text().constData(), int(text.text().size()));
    return layout;
}

// The box around the text itself and not around the wrap width: right-aligned text 30 wide in a
// layout of 100 starts at x = 70. That makes it fit for link areas and for finding where a number
// ends.
QRectF logicalRect(PangoLayout *layout)
{
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return { points(logical.x), points(logical.y), points(logical.width), points(logical.height) };
}

// The bottom edge measured from the layout's origin, so an offset at the top counts too. The
// logical box is used, which takes in the full line height even when the glyphs are low.
double heightOf(PangoLayout *layout)
{
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return points(logical.y + logical.height);
}

/// Where each link's text lies, one rectangle per line it spans.
void addLinkAreas(LaidElement &laid, PangoLayout *layout, const RichText &text, QPointF at)
{
    if (text.links().empty())
        return;
    PangoLayoutIter *iter = pango_layout_get_iter(layout);
    // A layout has at least one line, even for empty text, so the body may run before the first
    // advance.
    do {
        PangoLayoutLine *line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        for (const RichText::LinkRange &link : text.links()) {
            // Cuts the link down to this line: bytes 10 to 40 on a line covering 25 to 50 give 25
            // to 40. An uncut range would make pango extend the area to the edge of the layout. An
            // empty result means the link does not touch this line.
            const int start = std::max(link.start, line->start_index);
            const int end = std::min(link.end, line->start_index + line->length);
            if (start >= end)
                continue;
            int *ranges = nullptr;
            int count = 0;
            // One stretch of text can fall into several pieces on a line that mixes writing
            // directions, so pango returns pairs of left and right edges. It allocates the array,
            // and `g_free` below releases it.
            pango_layout_line_get_x_ranges(line, start, end, &ranges, &count);
            for (int i = 0; i < count; ++i) {
                const QRectF area(points(ranges[2 * i]), points(logical.y), points(ranges[2 * i + 1] - ranges[2 * i]),
                    points(logical.height));
                // The ranges are relative to the layout; `at` brings them into the element's
                // coordinates, where the text itself is placed.
                laid.links.push_back({ area.translated(at), link.url, false });
            }
            g_free(ranges);
        }
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

// Tells bullets from numbers, trailing space included. `layText` sets whatever is not a bullet,
// such as "1. ", in bold.
bool isBullet(const QString &marker)
{
    return marker == QStringLiteral("• ") || marker == QStringLiteral("◦ ");
}

} // namespace

// Leaves `height` alone: callers add up heights themselves, as the space an item takes depends on
// where they put it. Items are appended, so what is absorbed later is drawn later within its kind.
void LaidElement::absorb(const LaidElement &other, QPointF offset)
{
    for (const Fill &fill : other.fills)
        fills.push_back({ fill.area.translated(offset), fill.rgb });
    for (const Rule &rule : other.rules)
        rules.push_back({ rule.line.translated(offset), rule.width, rule.rgb });
    // Only the pointer is copied; both elements share one pango layout.
    for (const Text &text : other.texts)
        texts.push_back({ text.layout, text.at + offset });
    for (const Link &link : other.links)
        links.push_back({ link.area.translated(offset), link.target, link.internal });
    for (const Destination &destination : other.destinations)
        destinations.push_back({ destination.name, destination.at + offset });
}

// The context is held as a bare pointer without a reference, so it must outlive this object.
PangoElementLayout::PangoElementLayout(PangoContext *context, PangoFonts fonts)
    : m_context(context)
    , m_fonts(std::move(fonts))
{
}

// Recursive for stacks and boxes. Only the width goes down; positions come back relative to each
// part and are shifted by the caller.
LaidElement PangoElementLayout::lay(const PdfElement &element, double width) const
{
    switch (element.kind) {
    case PdfElement::Kind::Gap: {
        LaidElement gap;
        gap.height = element.gap;
        return gap;
    }
    case PdfElement::Kind::Table:
        return layTable(element, width);
    case PdfElement::Kind::Box:
        return layBox(element, width);
    // Each part starts where the one before it ended: heights of 20 and 15 put the parts at 0 and
    // 20 and make the stack 35 high.
    case PdfElement::Kind::Stack: {
        LaidElement stack;
        for (const PdfElement &part : element.parts) {
            const LaidElement laid = lay(part, width);
            stack.absorb(laid, { 0, stack.height });
            stack.height += laid.height;
        }
        return stack;
    }
    case PdfElement::Kind::Text:
        break;
    }
    if (element.role == Role::TocMajor || element.role == Role::TocSub)
        return layTocLine(element, width);
    return layText(element, width);
}

LaidElement PangoElementLayout::layText(const PdfElement &element, double width) const
{
    const TextStyle style = styleOf(element);
    RichText text;
    // The marker is part of the same text, so wrapped lines start under the marker and not under
    // the first word. A continued item drops the marker but keeps its indent, since that comes
    // from the role.
    if (element.role == Role::ListItem && !element.continued)
        text.add(element.marker, !isBullet(element.marker));
    if (style.inlineMarks) {
        // An empty optional leaves bold words in the paragraph's own colour; only key-point text
        // tints them.
        const std::optional<quint32> boldColour
            = element.keyPointBold ? std::optional<quint32>(kKeyPointBold) : std::nullopt;
        for (const InlineSpan &span : inlineSpans(element.text, style.tableCell)) {
            switch (span.kind) {
            case InlineSpan::Kind::Plain:
                text.add(span.text);
                break;
            case InlineSpan::Kind::Bold:
                text.add(span.text, true, boldColour);
                break;
            case InlineSpan::Kind::Link:
                text.add(span.text, false, kLinkColour, span.url);
                break;
            }
        }
    } else {
        text.add(element.text);
    }
    const std::shared_ptr<PangoLayout> layout = makeLayout(
        m_context, m_fonts.text, style.size, style.bold, style.colour, width - style.indent, style.alignRight, text);
    const QPointF at(style.indent, style.above);
    LaidElement laid;
    laid.texts.push_back({ layout, at });
    addLinkAreas(laid, layout.get(), text, at);
    // For the contents button, `destination` is where a click leads; for other elements it is the
    // name they can be reached by. That name is anchored at the element's top, above its leading
    // space, so a jump shows the heading with its margin.
    if (element.role == Role::TocButton)
        laid.links.push_back({ logicalRect(layout.get()).translated(at), element.destination, true });
    else if (!element.destination.isEmpty())
        laid.destinations.push_back({ element.destination, { 0, 0 } });
    laid.height = style.above + heightOf(layout.get()) + style.below;
    return laid;
}

// Number and title are two layouts side by side, so the further lines of a long title hang under
// its first word instead of under the number.
LaidElement PangoElementLayout::layTocLine(const PdfElement &element, double width) const
{
    // "3-2. Title" splits into "3-2." and "Title", "4. Title" into "4." and "Title". Text without
    // such a number stays whole and begins at the indent, as `restX` remains 0.
    static const QRegularExpression numbered(QStringLiteral(R"(^(\d+(?:-\d+)?\.)\s+(.*)$)"));
    const TextStyle style = styleOf(element);
    const QRegularExpressionMatch m = numbered.match(element.text);
    const double available = width - style.indent;
    LaidElement laid;
    double textHeight = 0;
    double restX = 0;
    QString rest = element.text;
    if (m.hasMatch()) {
        RichText number;
        number.add(m.captured(1));
        // Laid at the full width, its own extent gives the hanging indent of the title.
        const std::shared_ptr<PangoLayout> numberLayout
            = makeLayout(m_context, m_fonts.text, style.size, style.bold, style.colour, available, false, number);
        // Measured from the indent, with 3 points of air. A number 14 wide gives 17, so a sub
        // entry's title starts at 12 + 17 = 29 and wraps in what is left of the width.
        restX = logicalRect(numberLayout.get()).right() + 3;
        laid.texts.push_back({ numberLayout, { style.indent, style.above } });
        textHeight = heightOf(numberLayout.get());
        rest = m.captured(2);
    }
    RichText title;
    title.add(rest);
    const std::shared_ptr<PangoLayout> restLayout
        = makeLayout(m_context, m_fonts.text, style.size, style.bold, style.colour, available - restX, false, title);
    laid.texts.push_back({ restLayout, { style.indent + restX, style.above } });
    // The link and the height follow the taller of the two, which is the title once it wraps.
    textHeight = std::max(textHeight, heightOf(restLayout.get()));
    // The whole row is clickable up to the right edge, not just its words; the space above and
    // below is left out.
    laid.links.push_back({ QRectF(style.indent, style.above, available, textHeight), element.destination, true });
    laid.height = style.above + textHeight + style.below;
    return laid;
}

// Columns are equally wide and counted from the header. A row with fewer cells leaves the
// remaining ones blank, while the grid still runs through.
LaidElement PangoElementLayout::layTable(const PdfElement &element, double width) const
{
    constexpr double kAround = 4;
    constexpr double kPadding = 4;
    constexpr double kGrid = 0.5;
    // At least one column, so an empty header does not divide by zero.
    const qsizetype columns = std::max<qsizetype>(element.header.size(), 1);
    const double columnWidth = width / double(columns);
    const std::optional<quint32> boldColour
        = element.keyPointBold ? std::optional<quint32>(kKeyPointBold) : std::nullopt;

    LaidElement laid;
    double y = kAround;
    // Cells are laid into a separate `row` from y = 0 and then moved down as one. The tallest cell
    // decides the row's height: a text 12 high takes 12 + 2 * 4 = 20.
    const auto layRow = [&](const QStringList &cells, bool header) {
        double rowHeight = 0;
        LaidElement row;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            RichText text;
            for (const InlineSpan &span : inlineSpans(cells[c], true)) {
                const bool bold = header || span.kind == InlineSpan::Kind::Bold;
                // Links keep the link colour even in bold header cells; the key-point colour goes
                // only to words marked bold in the text.
                if (span.kind == InlineSpan::Kind::Link)
                    text.add(span.text, bold, kLinkColour, span.url);
                else if (span.kind == InlineSpan::Kind::Bold)
                    text.add(span.text, bold, boldColour);
                else
                    text.add(span.text, bold);
            }
            const std::shared_ptr<PangoLayout> layout = makeLayout(
                m_context, m_fonts.text, 9, header, kDefaultColour, columnWidth - 2 * kPadding, false, text);
            const QPointF at(c * columnWidth + kPadding, kPadding);
            row.texts.push_back({ layout, at });
            addLinkAreas(row, layout.get(), text, at);
            rowHeight = std::max(rowHeight, heightOf(layout.get()) + 2 * kPadding);
        }
        laid.absorb(row, { 0, y });
        // Each row draws the line on its top edge; the one closing the table is added after the
        // last row.
        laid.rules.push_back({ QLineF(0, y, width, y), kGrid, kGridColour });
        y += rowHeight;
    };
    layRow(element.header, true);
    for (const QStringList &row : element.rows)
        layRow(row, false);
    laid.rules.push_back({ QLineF(0, y, width, y), kGrid, kGridColour });
    // Drawn last because they reach down to the final `y`. `<=` gives one line more than there are
    // columns, for the right border.
    for (qsizetype c = 0; c <= columns; ++c)
        laid.rules.push_back({ QLineF(c * columnWidth, kAround, c * columnWidth, y), kGrid, kGridColour });
    laid.height = y + kAround;
    return laid;
}

// Only the key-point label has an icon in front; any other label is words alone, starting at x =
// 0.
LaidElement PangoElementLayout::layLabel(const QString &label) const
{
    LaidElement laid;
    RichText words;
    words.add(label);
    double x = 0;
    if (label == QStringLiteral("핵심 요약")) {
        RichText glyph;
        const char32_t code = m_fonts.keyPointGlyph;
        // The code point may lie beyond 16 bits, so it is converted from UCS-4 instead of being
        // put into one QChar.
        glyph.add(QString::fromUcs4(&code, 1));
        // 1000 points is a width wide enough to keep the glyph on one line; its real extent is
        // measured afterwards.
        const std::shared_ptr<PangoLayout> icon
            = makeLayout(m_context, m_fonts.icon, 13, false, kAccent, 1000, false, glyph);
        laid.texts.push_back({ icon, { 0, 0 } });
        laid.height = heightOf(icon.get());
        x = logicalRect(icon.get()).right() + 4;
    }
    const std::shared_ptr<PangoLayout> text
        = makeLayout(m_context, m_fonts.text, 10, true, kAccent, 1000, false, words);
    // A glyph line of 20 and words of 14 put the words 3 down. Without an icon the height so far
    // is 0, the difference is negative, and the floor of 0 keeps the words at the top.
    const double textHeight = heightOf(text.get());
    // The words sit centred on the glyph's line.
    const double y = std::max(0.0, (laid.height - textHeight) / 2);
    laid.texts.push_back({ text, { x, y } });
    laid.height = std::max(laid.height, y + textHeight);
    return laid;
}

LaidElement PangoElementLayout::layBox(const PdfElement &element, double width) const
{
    constexpr double kAbove = 2;
    constexpr double kBelow = 5;
    constexpr double kRule = 3;
    constexpr double kPadSide = 8;
    constexpr double kPadVertical = 5;
    constexpr double kAfterLabel = 3;
    const double innerX = kRule + kPadSide;
    // Takes off the rule and the padding on both sides: a box 400 wide leaves 400 - 3 - 16 = 381,
    // beginning at x = 11.
    const double innerWidth = width - kRule - 2 * kPadSide;

    // The contents are laid before the frame because the fill and the rule need their total
    // height.
    LaidElement inner;
    double y = 0;
    // A box carried on from an earlier one does not repeat its label.
    if (!element.continued && !element.label.trimmed().isEmpty()) {
        const LaidElement label = layLabel(element.label);
        inner.absorb(label, { 0, 0 });
        y = label.height + kAfterLabel;
    }
    for (const PdfElement &part : element.parts) {
        const LaidElement laid = lay(part, innerWidth);
        inner.absorb(laid, { 0, y });
        y += laid.height;
    }
    const double boxHeight = kPadVertical + y + kPadVertical;
    LaidElement laid;
    // Added ahead of the contents, so the fill of a box nested inside is painted over this one.
    laid.fills.push_back({ QRectF(0, kAbove, width, boxHeight), kBoxFill });
    // A stroke is centred on its line, so half the rule's width puts its left edge exactly at 0.
    laid.rules.push_back({ QLineF(kRule / 2, kAbove, kRule / 2, kAbove + boxHeight), kRule, kAccent });
    laid.absorb(inner, { innerX, kAbove + kPadVertical });
    // The outer spacing belongs to the height but not to the fill: contents of 40 make a fill of
    // 50 and an element of 2 + 50 + 5 = 57.
    laid.height = kAbove + boxHeight + kBelow;
    return laid;
}

} // namespace tavoni::pdf
