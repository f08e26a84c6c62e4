/*
 * Prepares Markdown source and heading titles for display by text edits alone, without building a
 * document tree. The functions on whole sources split at LF, change or skip single lines and join
 * them again; two of them ask markdownCodeLines first, so that fenced code is left as written.
 * Page mentions become links through a table of page labels, and the same link helper reads the
 * page back from a link. Titles lose their marks and then their emoji.
 */
#include "app/core/text/markdown_prep.h"

#include "app/core/text/book_page_ref.h"
#include "app/core/text/keep_all.h"

#include <QRegularExpression>
#include <QStringList>

namespace tavoni {

namespace {

// Matches single code points, including the variation selector, the zero-width joiner and the
// keycap mark, so that composed emoji leave no invisible remains. A keycap "1" keeps its digit.
const QRegularExpression &emojiClass()
{
    static const QRegularExpression pattern(
        QStringLiteral("[\\x{1F1E6}-\\x{1FAFF}\\x{2600}-\\x{27BF}\\x{2B00}-\\x{2BFF}\\x{FE0F}\\x{200D}\\x{20E3}]"));
    return pattern;
}

QString withoutEmoji(const QString &text)
{
    return QString(text).remove(emojiClass());
}

QString pageLink(const QString &label, int page)
{
    return QStringLiteral("[") + label + QStringLiteral("](") + book_page_links::linkTo(page) + QStringLiteral(")");
}

QString linkifyPiece(const QString &piece, const BookPageTable &pages)
{
    const QList<BookPageMention> mentions = BookPageRef::parseRefs(piece);
    if (mentions.isEmpty())
        return piece;
    const QString original = QStringLiteral("원문");
    QString out;
    // End of the last mention handled; the text between mentions is copied from here unchanged.
    qsizetype copied = 0;
    for (const BookPageMention &mention : mentions) {
        out += QStringView(piece).mid(copied, mention.start - copied);
        copied = mention.end;
        const int first = mention.pages.first();
        // The first page decides for the whole mention: when it is outside the book, the mention
        // stays as written, even if later pages exist.
        if (first < 1 || first > pages.pageCount) {
            out += QStringView(piece).mid(mention.start, mention.end - mention.start);
            continue;
        }
        if (mention.isRange) {
            const int last = mention.pages.last();
            std::optional<QString> label;
            // A range that runs past the book is labelled by its first page alone. The link leads
            // to the first page in either case.
            if (last >= 1 && last <= pages.pageCount)
                label = BookPageRef::displayRange(pages.labelOf(first), pages.labelOf(last));
            if (!label)
                label = BookPageRef::display(pages.labelOf(first));
            out += pageLink(label.value_or(original), first);
            continue;
        }
        // Pages of a list are linked one by one. With 10 pages, a mention of 3 and 12 gives a link
        // for 3 and then the bare number 12.
        QStringList parts;
        for (const int page : mention.pages) {
            if (page >= 1 && page <= pages.pageCount)
                parts.append(pageLink(BookPageRef::display(pages.labelOf(page)).value_or(original), page));
            else
                parts.append(QString::number(page));
        }
        out += parts.join(QStringLiteral(", "));
    }
    out += QStringView(piece).mid(copied);
    return out;
}

} // namespace

QString stripHeadingEmoji(const QString &markdown)
{
    static const QRegularExpression heading(QStringLiteral("^(#{1,6})(\\s+)(.*)$"));
    QStringList lines = markdown.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QRegularExpressionMatch match = heading.match(line);
        // The gap after the marks becomes one space, and trimming removes what the emoji left
        // behind: "## 🎯 목표" turns into "## 목표".
        if (match.hasMatch())
            line = match.captured(1) + QLatin1Char(' ') + withoutEmoji(match.captured(3)).trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

QString tightenAfterSubheadings(const QString &markdown, bool dropLeadingSubheading)
{
    static const QRegularExpression subheading(QStringLiteral("^###[ \\t]"));
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    const QList<bool> code = markdownCodeLines(lines);
    QStringList out;
    bool afterSubheading = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // The flag stays set over blank lines, so a whole run of them goes, not just the first.
        if (afterSubheading && line.trimmed().isEmpty())
            continue;
        if (code[i] || !subheading.match(line).hasMatch()) {
            out.append(line);
            afterSubheading = false;
            continue;
        }
        afterSubheading = true;
        const bool onlyBlankSoFar
            = std::all_of(out.cbegin(), out.cend(), [](const QString &kept) { return kept.trimmed().isEmpty(); });
        // Clearing also removes blank lines kept before the subheading. As the output is then
        // empty again, another subheading following directly is dropped too.
        if (dropLeadingSubheading && onlyBlankSoFar)
            out.clear();
        else
            out.append(line);
    }
    return out.join(QLatin1Char('\n'));
}

QString linkifyBookPages(const QString &markdown, const BookPageTable &pages)
{
    if (!pages.isKnown() || !markdown.contains(QStringLiteral("p.")))
        return markdown;
    QStringList lines = markdown.split(QLatin1Char('\n'));
    const QList<bool> code = markdownCodeLines(lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (code[i])
            continue;
        QStringList pieces = lines[i].split(QLatin1Char('`'));
        // Splitting at backticks puts text outside code at even places: "a `b` c" gives three
        // pieces, and only 0 and 2 are searched. Joining with the same character restores the
        // line.
        for (qsizetype k = 0; k < pieces.size(); k += 2)
            pieces[k] = linkifyPiece(pieces[k], pages);
        lines[i] = pieces.join(QLatin1Char('`'));
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<int> bookPageFromLink(const QString &link)
{
    return book_page_links::pageOf(link);
}

QString displayTitle(const QString &headingText)
{
    static const QRegularExpression leadingMarks(QStringLiteral("^\\s*#+\\s*"));
    QString title = headingText;
    const QRegularExpressionMatch marks = leadingMarks.match(title);
    if (marks.hasMatch())
        title.remove(marks.capturedStart(), marks.capturedLength());
    title.remove(QStringLiteral("**"));
    return stripTitleEmoji(title);
}

QString stripTitleEmoji(const QString &text)
{
    // simplified() also closes the gap an emoji leaves in the middle, so "가 🎯 나" becomes "가 나"
    // with one space.
    return withoutEmoji(text).simplified();
}

} // namespace tavoni
