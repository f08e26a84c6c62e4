/*
 * Turns prepared Markdown into a flat list of blocks. The text first has its table delimiter rows
 * widened and its TeX swapped for marks, and then goes to md4c, whose callbacks feed one
 * collector. The collector keeps at most one open block, the leaf: entering a block usually
 * flushes the previous leaf and starts a new one, text fills it, and leaving flushes it into the
 * result. Stacks of open lists, spans and links supply the depth, style and address of whatever
 * text comes next.
 */
#include "app/widgets/markdown/markdown_blocks.h"

#include "app/core/text/keep_all.h"

#include <md4c.h>

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace tavoni {

namespace {

// TeX is cut out before parsing, since the parser would take its backslashes as escapes; a private-use mark with
// the index of the cut stands in its place and is swapped back in the text.
constexpr char16_t kMathOpen = 0xE000;
// The decimal index stands between the two marks, so the third cut reads as the opening mark, "2"
// and the closing mark.
constexpr char16_t kMathClose = 0xE001;

// The text with its marks, and the cut sources with their delimiters: the number inside a mark is
// the position in `math`.
struct CutMath
{
    QString text;
    QStringList math;
};

/// Where the inline code of a line ends when `at` opens it, or -1 when it does not close on the line.
qsizetype inlineCodeEnd(const QString &text, qsizetype at, qsizetype lineEnd)
{
    // The whole run of backticks is the fence. For "`a`" at 0 the run ends at 1, the same fence is
    // found at 2, and 3 is returned, just past the code.
    qsizetype openEnd = at;
    while (openEnd < lineEnd && text.at(openEnd) == QLatin1Char('`'))
        ++openEnd;
    const QString fence = text.mid(at, openEnd - at);
    const qsizetype close = text.indexOf(fence, openEnd);
    return close >= 0 && close < lineEnd ? close + fence.size() : -1;
}

/// A table's delimiter row with every run of dashes at least three long. The parser takes "|--|" for text, while
/// generated tables often use it.
QString widenTableDelimiters(const QString &markdown)
{
    // At least one column must end in a pipe, so a bare "---", which is a rule or a heading
    // underline, does not match and stays as it is.
    static const QRegularExpression delimiterRow(QStringLiteral("^ {0,3}\\|?(\\s*:?-+:?\\s*\\|)+(\\s*:?-+:?\\s*)?$"));
    // The look-arounds match only whole runs of one or two dashes: "|--|:-:|" becomes
    // "|---|:---:|", while longer runs stay untouched.
    static const QRegularExpression shortDashes(QStringLiteral("(?<!-)-{1,2}(?!-)"));
    QStringList lines = markdown.split(QLatin1Char('\n'));
    const QList<bool> code = markdownCodeLines(lines);
    bool changed = false;
    // Starts at the second line, since a delimiter row needs a header line with a pipe above it.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (code[i] || !lines[i - 1].contains(QLatin1Char('|')) || !delimiterRow.match(lines[i]).hasMatch())
            continue;
        QString widened = lines[i];
        widened.replace(shortDashes, QStringLiteral("---"));
        if (widened != lines[i]) {
            lines[i] = widened;
            changed = true;
        }
    }
    return changed ? lines.join(QLatin1Char('\n')) : markdown;
}

// Copies the text in one pass, leaving code as it is and replacing each closed "\(...\)" or
// "\[...\]" by its mark.
CutMath cutMath(const QString &markdown)
{
    CutMath cut;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    const QList<bool> code = markdownCodeLines(lines);
    // One flag for each UTF-16 unit of the text, so the pass below can look up its position
    // directly.
    QList<bool> codeAt(markdown.size() + 1, false);
    qsizetype start = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (code[i])
            std::fill(codeAt.begin() + start, codeAt.begin() + start + lines[i].size(), true);
        // The extra one is the newline that the split took out: after "ab" the next line starts at
        // 3.
        start += lines[i].size() + 1;
    }
    qsizetype i = 0;
    while (i < markdown.size()) {
        const QChar c = markdown.at(i);
        if (codeAt[i]) {
            cut.text += c;
            ++i;
            continue;
        }
        // Closed inline code is copied whole, fences included, so TeX delimiters inside it are not
        // cut. An unclosed backtick falls through and is copied as an ordinary character.
        if (c == QLatin1Char('`')) {
            const qsizetype lineEnd
                = markdown.indexOf(QLatin1Char('\n'), i) < 0 ? markdown.size() : markdown.indexOf(QLatin1Char('\n'), i);
            const qsizetype end = inlineCodeEnd(markdown, i, lineEnd);
            if (end > 0) {
                cut.text += QStringView(markdown).mid(i, end - i);
                i = end;
                continue;
            }
        }
        if (c == QLatin1Char('\\') && i + 1 < markdown.size()
            && (markdown.at(i + 1) == QLatin1Char('(') || markdown.at(i + 1) == QLatin1Char('['))) {
            const QString closing
                = markdown.at(i + 1) == QLatin1Char('(') ? QStringLiteral("\\)") : QStringLiteral("\\]");
            // The search does not stop at line ends, so a formula may span several lines and still
            // become one mark. Without a closing delimiter the backslash is copied like any other
            // character.
            const qsizetype close = markdown.indexOf(closing, i + 2);
            if (close >= 0) {
                // The size is read before the append, so the number is the index the formula is
                // about to get. The first cut of "a \(x\) b" writes 0 and stores "\(x\)" at 0.
                cut.text += QChar(kMathOpen) + QString::number(cut.math.size()) + QChar(kMathClose);
                cut.math.append(markdown.mid(i, close + 2 - i));
                i = close + 2;
                continue;
            }
        }
        cut.text += c;
        ++i;
    }
    return cut;
}

// Decodes five named entities and the numeric ones; any other entity comes back as its source
// text.
QString decodedEntity(const QString &entity)
{
    if (entity == QLatin1String("&amp;"))
        return QStringLiteral("&");
    if (entity == QLatin1String("&lt;"))
        return QStringLiteral("<");
    if (entity == QLatin1String("&gt;"))
        return QStringLiteral(">");
    if (entity == QLatin1String("&quot;"))
        return QStringLiteral("\"");
    if (entity == QLatin1String("&nbsp;"))
        return QString(QChar(0xA0));
    if (entity.startsWith(QLatin1String("&#"))) {
        bool ok = false;
        // Drops the leading "&#" and the final semicolon: "&#x41;" leaves "x41", read as
        // hexadecimal 65, the letter A.
        const QString digits = entity.mid(2, entity.size() - 3);
        const uint code = digits.startsWith(QLatin1Char('x'), Qt::CaseInsensitive) ? digits.mid(1).toUInt(&ok, 16)
                                                                                   : digits.toUInt(&ok, 10);
        // Zero, numbers beyond the Unicode range and unreadable digits fall through to the source
        // text.
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t point = code;
            return QString::fromUcs4(&point, 1);
        }
    }
    return entity;
}

/// The attribute's text as the reader means it: entities decoded, a zero character replaced (the parser has
/// already taken out the backslash escapes).
QString attributeText(const MD_ATTRIBUTE &attribute)
{
    QString text;
    // The parser closes the offsets with one equal to the size. That ends the loop, and it makes
    // the read of `i + 1` valid for the last piece.
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET from = attribute.substr_offsets[i];
        const QString piece
            = QString::fromUtf8(attribute.text + from, qsizetype(attribute.substr_offsets[i + 1] - from));
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY:
            text += decodedEntity(piece);
            break;
        case MD_TEXT_NULLCHAR:
            text += QChar(0xFFFD);
            break;
        default:
            text += piece;
            break;
        }
    }
    return text;
}

Qt::Alignment alignmentOf(MD_ALIGN align)
{
    switch (align) {
    case MD_ALIGN_CENTER:
        return Qt::AlignHCenter;
    case MD_ALIGN_RIGHT:
        return Qt::AlignRight;
    case MD_ALIGN_DEFAULT:
    case MD_ALIGN_LEFT:
        break;
    }
    return Qt::AlignLeft;
}

// One open list. `next` is the number its next item gets, used only when the list is ordered.
struct ListLevel
{
    bool ordered = false;
    int next = 1;
};

/// Collects the parser's callbacks into blocks.
class BlockCollector
{
public:
    BlockCollector(const QByteArray &source, const QStringList &math, const MarkdownProfile &profile)
        : m_source(source)
        , m_math(math)
        , m_profile(profile)
    {
    }

    // Moves the result out, so call it once, after parsing. A leaf still open is not part of it.
    QList<MarkdownBlock> take() { return std::move(m_blocks); }

    // Flushing before a new leaf keeps source order: the text of an item is stored before the
    // blocks of a list nested in it.
    void enterBlock(MD_BLOCKTYPE type, void *detail)
    {
        switch (type) {
        case MD_BLOCK_QUOTE:
            flush();
            ++m_quoteDepth;
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            flush();
            m_lists.append({ type == MD_BLOCK_OL,
                type == MD_BLOCK_OL ? int(static_cast<MD_BLOCK_OL_DETAIL *>(detail)->start) : 1 });
            break;
        case MD_BLOCK_LI: {
            flush();
            // The parser enters the list before its items, so a level is there. A list starting at
            // 5 numbers its items 5, 6 and so on; bullets get 0.
            ListLevel &list = m_lists.last();
            startLeaf(list.ordered ? MarkdownBlockKind::numbered : MarkdownBlockKind::bullet);
            m_leaf->number = list.ordered ? list.next++ : 0;
            break;
        }
        case MD_BLOCK_HR:
            flush();
            startLeaf(MarkdownBlockKind::rule);
            flush();
            break;
        case MD_BLOCK_H: {
            flush();
            startLeaf(MarkdownBlockKind::heading);
            int level = int(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level);
            // Lowered before the hidden test below, so when both settings are on, level-2 headings
            // are hidden too.
            if (level == 2 && m_profile.majorsAsSubheadings())
                level = 3;
            m_leaf->headingLevel = level;
            m_leaf->hidden = level == 3 && m_profile.hideSubheadings();
            break;
        }
        case MD_BLOCK_CODE:
            flush();
            startLeaf(MarkdownBlockKind::code);
            break;
        case MD_BLOCK_P:
        case MD_BLOCK_HTML:
            // The first paragraph of a loose list item is the item's own text.
            if (!(m_leaf && m_leaf->runs.isEmpty()
                    && (m_leaf->kind == MarkdownBlockKind::bullet || m_leaf->kind == MarkdownBlockKind::numbered))) {
                // A later paragraph of the item comes here, because leaving the first one flushed
                // the item. It becomes a paragraph block of its own with the item's list depth.
                flush();
                startLeaf(MarkdownBlockKind::paragraph);
            }
            break;
        case MD_BLOCK_TABLE:
            flush();
            startLeaf(MarkdownBlockKind::table);
            break;
        case MD_BLOCK_THEAD:
            m_inHead = true;
            break;
        case MD_BLOCK_TBODY:
            m_inHead = false;
            break;
        case MD_BLOCK_TR:
            m_leaf->rows.append({ {}, m_inHead });
            m_column = 0;
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            m_leaf->rows.last().cells.append(InlineRuns());
            const Qt::Alignment align = alignmentOf(static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align);
            // Only the first row to reach a column sets its alignment; later rows find the entry
            // already there.
            if (m_column >= m_leaf->columnAlignments.size())
                m_leaf->columnAlignments.append(align);
            ++m_column;
            m_inCell = true;
            break;
        }
        case MD_BLOCK_DOC:
            break;
        }
    }

    // Closes what `enterBlock` opened. Depths were copied into the leaf when it started, so
    // lowering them here affects only later blocks.
    void leaveBlock(MD_BLOCKTYPE type)
    {
        switch (type) {
        case MD_BLOCK_QUOTE:
            flush();
            --m_quoteDepth;
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            flush();
            m_lists.removeLast();
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            m_inCell = false;
            break;
        case MD_BLOCK_TABLE:
            // Must run before the flush, as it works on the open leaf and may drop it.
            normaliseTable();
            flush();
            break;
        case MD_BLOCK_LI:
        case MD_BLOCK_H:
        case MD_BLOCK_CODE:
        case MD_BLOCK_P:
        case MD_BLOCK_HTML:
            flush();
            break;
        default:
            break;
        }
    }

    // Every span goes on the stack, even those without a style here, so that `leaveSpan` can pop
    // blindly. An image adds no style, so its alt text arrives as ordinary text.
    void enterSpan(MD_SPANTYPE type, void *detail)
    {
        m_spans.append(type);
        if (type == MD_SPAN_A) {
            const MD_ATTRIBUTE &href = static_cast<MD_SPAN_A_DETAIL *>(detail)->href;
            m_links.append(attributeText(href));
        }
    }

    void leaveSpan(MD_SPANTYPE type)
    {
        m_spans.removeLast();
        if (type == MD_SPAN_A && !m_links.isEmpty())
            m_links.removeLast();
    }

    void text(MD_TEXTTYPE type, const MD_CHAR *at, MD_SIZE size)
    {
        const QString piece = QString::fromUtf8(at, qsizetype(size));
        // The parser reports no paragraph for the text of a tight list item, so text that follows
        // a code block within such an item finds no open leaf.
        if (!m_inCell && !m_leaf)
            startLeaf(MarkdownBlockKind::paragraph);
        if (m_leaf && !m_inCell)
            measureIndent(at);
        switch (type) {
        case MD_TEXT_CODE:
            // The text of a code block goes to `code` and skips the runs; inline code becomes a
            // run with the code style.
            if (m_leaf && m_leaf->kind == MarkdownBlockKind::code && !m_inCell) {
                m_leaf->code += piece;
                return;
            }
            append(piece, InlineStyleFlag::code);
            return;
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
            append(type == MD_TEXT_BR ? QStringLiteral("\n") : QStringLiteral(" "), {});
            return;
        case MD_TEXT_ENTITY:
            append(decodedEntity(piece), {});
            return;
        case MD_TEXT_NULLCHAR:
            append(QString(QChar(0xFFFD)), {});
            return;
        default:
            // Only this path looks for math marks, which matches `cutMath` leaving code alone.
            appendWithMath(piece);
            return;
        }
    }

private:
    // Replaces the open leaf without storing it, so flush first or its content is lost.
    void startLeaf(MarkdownBlockKind kind)
    {
        m_leaf = MarkdownBlock {};
        m_leaf->kind = kind;
        m_leaf->quoteDepth = m_quoteDepth;
        m_leaf->listDepth = int(m_lists.size());
        m_measured = false;
    }

    void flush()
    {
        if (m_leaf)
            m_blocks.append(std::move(*m_leaf));
        // A moved-from optional still holds a value, so it must be emptied explicitly.
        m_leaf.reset();
    }

    /// The spaces at the start of the block's first source line decide its hang and, for a bullet, its hollow.
    void measureIndent(const MD_CHAR *at)
    {
        if (m_measured)
            return;
        m_measured = true;
        const char *begin = m_source.constData();
        const char *lineStart = at;
        while (lineStart > begin && lineStart[-1] != '\n')
            --lineStart;
        int spaces = 0;
        while (lineStart + spaces < at && lineStart[spaces] == ' ')
            ++spaces;
        // Two spaces give 18, three give 19, and four or more give 20.
        if (spaces >= 2) {
            m_leaf->indent = 16 + std::min(spaces, 4);
            m_leaf->hollow = m_leaf->kind == MarkdownBlockKind::bullet;
        }
    }

    // Rebuilt from all open spans, so strong text inside emphasis gets both styles.
    InlineStyle currentStyle() const
    {
        InlineStyle style;
        for (const MD_SPANTYPE span : m_spans) {
            if (span == MD_SPAN_EM)
                style |= InlineStyleFlag::italic;
            else if (span == MD_SPAN_STRONG)
                style |= InlineStyleFlag::bold;
            else if (span == MD_SPAN_DEL)
                style |= InlineStyleFlag::strikethrough;
        }
        return style;
    }

    void append(const QString &text, InlineStyle extra)
    {
        InlineRuns &runs = m_inCell ? m_leaf->rows.last().cells.last() : m_leaf->runs;
        const InlineStyle style = currentStyle() | extra;
        const QString link = m_links.isEmpty() ? QString() : m_links.last();
        // Joins pieces that look alike: "a &amp; b" arrives as three pieces and ends as one run. A
        // placeholder run is not extended.
        if (!runs.isEmpty() && runs.last().style == style && runs.last().link == link && !runs.last().placeholder) {
            runs.last().text += text;
            return;
        }
        runs.append({ text, style, link, false });
    }

    void appendWithMath(const QString &text)
    {
        qsizetype from = 0;
        while (from < text.size()) {
            const qsizetype open = text.indexOf(QChar(kMathOpen), from);
            const qsizetype close = open < 0 ? -1 : text.indexOf(QChar(kMathClose), open);
            // Without a complete mark ahead, the rest is kept as it stands.
            if (open < 0 || close < 0) {
                append(text.mid(from), {});
                return;
            }
            if (open > from)
                append(text.mid(from, open - from), {});
            // With the opening mark at 2, "0" at 3 and the closing mark at 4, the index is 0 and
            // reading resumes at 5. An index outside the list yields an empty string.
            const int index = text.mid(open + 1, close - open - 1).toInt();
            append(m_math.value(index), InlineStyleFlag::math);
            from = close + 1;
        }
    }

    void normaliseTable()
    {
        qsizetype columns = 0;
        for (const MarkdownTableRow &row : m_leaf->rows)
            columns = std::max(columns, row.cells.size());
        for (MarkdownTableRow &row : m_leaf->rows) {
            while (row.cells.size() < columns)
                row.cells.append(InlineRuns());
        }
        while (m_leaf->columnAlignments.size() < columns)
            m_leaf->columnAlignments.append(Qt::AlignLeft);
        // A table without columns is dropped here, and the flush that follows then adds nothing.
        if (columns == 0)
            m_leaf.reset();
    }

    // Held by reference, like the two fields below, so all three must outlive the collector.
    const QByteArray &m_source;
    const QStringList &m_math;
    const MarkdownProfile &m_profile;
    QList<MarkdownBlock> m_blocks;
    // The block being filled; empty between blocks.
    std::optional<MarkdownBlock> m_leaf;
    bool m_measured = false;
    // Open lists, outermost first; their count is a new block's list depth.
    QList<ListLevel> m_lists;
    int m_quoteDepth = 0;
    QList<MD_SPANTYPE> m_spans;
    QStringList m_links;
    bool m_inHead = false;
    bool m_inCell = false;
    qsizetype m_column = 0;
};

BlockCollector &collector(void *userdata)
{
    return *static_cast<BlockCollector *>(userdata);
}

} // namespace

QList<MarkdownBlock> parseMarkdownBlocks(const QString &markdown, const MarkdownProfile &profile)
{
    const CutMath cut = cutMath(widenTableDelimiters(markdown));
    // Needs a name of its own: the parser and `measureIndent` read this buffer during the whole
    // parse.
    const QByteArray source = cut.text.toUtf8();
    BlockCollector blocks(source, cut.math, profile);
    MD_PARSER parser {};
    parser.abi_version = 0;
    // With HTML switched off, tags reach the collector as ordinary text.
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;
    parser.enter_block = [](MD_BLOCKTYPE type, void *detail, void *userdata) {
        collector(userdata).enterBlock(type, detail);
        // Zero tells the parser to go on; any other value would stop it.
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void *, void *userdata) {
        collector(userdata).leaveBlock(type);
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE type, void *detail, void *userdata) {
        collector(userdata).enterSpan(type, detail);
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE type, void *, void *userdata) {
        collector(userdata).leaveSpan(type);
        return 0;
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *userdata) {
        collector(userdata).text(type, text, size);
        return 0;
    };
    // The size is in UTF-8 bytes, not in characters of the string. The callbacks run before this
    // call returns, so handing over the address of a local is fine.
    md_parse(source.constData(), MD_SIZE(source.size()), &parser, &blocks);
    return blocks.take();
}

} // namespace tavoni
