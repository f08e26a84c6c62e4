/*
 * Formats printed page labels for display, resolves typed text to a PDF page and finds page
 * mentions in text. The display functions treat a blank label like an absent one, and the longer
 * forms are built from the shorter ones. Typed text and stored labels pass through the same
 * normalisation before they are compared. PDF pages count from 1, while the label list is indexed
 * from 0.
 */
#include "app/core/text/book_page_ref.h"

#include "app/core/text/ecma_pattern.h"
#include "app/core/text/ecma_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavoni {

namespace {

const QString kPageLinkPrefix = QStringLiteral("tavoni-book://page/");

std::optional<QString> trimmedOrNone(const std::optional<QString> &label)
{
    if (!label)
        return std::nullopt;
    const QString trimmed = label->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

std::optional<QString> BookPageTable::labelOf(int page) const
{
    // The bound is the label list, not pageCount: a table made by unknown() has pages but no
    // labels, so every page gives none.
    if (page < 1 || page > labels.size())
        return std::nullopt;
    return labels[page - 1];
}

QList<int> BookPageTable::unreadableIn(int first, int last) const
{
    QList<int> pages;
    for (const int page : unreadable) {
        if (page >= first && page <= last)
            pages.append(page);
    }
    // QSet iterates in no fixed order, so the ascending order has to be made here.
    std::sort(pages.begin(), pages.end());
    return pages;
}

BookPageTable BookPageTable::unknown(int pageCount)
{
    // labelSource stays empty, which makes isKnown() false.
    BookPageTable table;
    table.pageCount = std::max(0, pageCount);
    return table;
}

std::optional<QString> BookPageRef::display(const std::optional<QString> &label)
{
    const std::optional<QString> trimmed = trimmedOrNone(label);
    if (!trimmed)
        return std::nullopt;
    return QStringLiteral("p.") + *trimmed;
}

std::optional<QString> BookPageRef::displayRange(
    const std::optional<QString> &first, const std::optional<QString> &last)
{
    const std::optional<QString> a = trimmedOrNone(first);
    const std::optional<QString> b = trimmedOrNone(last);
    if (a && b)
        return QStringLiteral("p.%1~%2").arg(*a, *b);
    // Reached when either side is blank; a blank first label gives none even if the last one is
    // set.
    return display(first);
}

std::optional<QString> BookPageRef::chapterHead(const std::optional<QString> &label)
{
    const std::optional<QString> shown = display(label);
    if (!shown)
        return std::nullopt;
    return u'(' + *shown + QStringLiteral("~)");
}

std::optional<QString> BookPageRef::sectionHead(const std::optional<QString> &first, const std::optional<QString> &last)
{
    const std::optional<QString> shown = displayRange(first, last);
    if (!shown)
        return std::nullopt;
    return u'(' + *shown + u')';
}

QString BookPageRef::barLabel(int index, int count, const std::optional<QString> &label)
{
    const QString position = QStringLiteral("%1/%2").arg(index).arg(count);
    const std::optional<QString> shown = display(label);
    if (!shown)
        return position;
    return *shown + QStringLiteral(" · ") + position;
}

QString BookPageRef::normalizeTyped(const QString &text)
{
    QString rest = ecma::trimmed(text);
    // "P. 12", "p12" and "12" all end as "12". Only one prefix goes, so "pp.5" becomes "p.5".
    if (!rest.isEmpty() && (rest.front() == u'p' || rest.front() == u'P')) {
        qsizetype at = 1;
        if (at < rest.size() && rest.at(at) == u'.')
            ++at;
        while (at < rest.size() && ecma::isWhiteSpace(rest.at(at)))
            ++at;
        rest = rest.mid(at);
    }
    return ecma::trimmed(rest).toLower();
}

QString BookPageRef::typedLabel(const QString &text)
{
    return QStringLiteral("p.") + normalizeTyped(text);
}

std::optional<int> BookPageRef::resolveTyped(const QString &text, const BookPageTable &table)
{
    const QString typed = normalizeTyped(text);
    if (typed.isEmpty())
        return std::nullopt;
    // The whole book is searched for a label before the text is tried as a number: if the first
    // page labelled "3" is PDF page 15, typing 3 gives 15.
    for (int page = 1; page <= table.pageCount; ++page) {
        const std::optional<QString> label = table.labelOf(page);
        if (label && normalizeTyped(*label) == typed)
            return page;
    }
    // In a table without labels this is the only way to a page. Text such as "iv" fails the
    // conversion and gives none.
    bool isNumber = false;
    const int page = typed.toInt(&isNumber, 10);
    if (isNumber && page >= 1 && page <= table.pageCount)
        return page;
    return std::nullopt;
}

// In the pattern, group 1 is the first number, group 2 the end of a range and group 3 the whole
// comma list after the first number. A list entry of more than five digits is not taken, so "p.3,
// 123456" mentions page 3 alone.
QList<BookPageMention> BookPageRef::parseRefs(const QString &text)
{
    // Notes may hold a no-break or ideographic space after "p.", which PCRE's own white space misses.
    static const QRegularExpression mention = ecmaPattern(QStringLiteral(
        "(?<![A-Za-z0-9_])p\\.%1?(\\d{1,5})(?:%1?[~\\x{FF5E}]%1?(\\d{1,5})|((?:%1?,%1?\\d{1,5}(?!\\d))+))?"));
    // Group 3 arrives as one text such as ", 7, 9"; this reads the single numbers back out of it.
    static const QRegularExpression number(QStringLiteral("\\d{1,5}"));
    QList<BookPageMention> found;
    qsizetype lastEnd = 0;
    QRegularExpressionMatchIterator matches = mention.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        qsizetype start = match.capturedStart();
        qsizetype end = match.capturedEnd();
        if (start < lastEnd)
            continue;
        if (start > 0 && text.at(start - 1) == QLatin1Char('[') && end < text.size()
            && text.at(end) == QLatin1Char(']')) {
            if (end + 1 < text.size() && text.at(end + 1) == QLatin1Char('('))
                continue;
            // In "see [p.3]" the match covers 5 to 8 and is widened to 4 to 9, so whoever replaces
            // the mention also replaces the brackets.
            --start;
            ++end;
        }
        BookPageMention page { start, end, { match.captured(1).toInt() }, false };
        // Groups 2 and 3 are alternatives, so at most one holds text: "p.3~5" gives 3 and 5 as a
        // range, "p.3, 7, 9" gives three single pages.
        if (match.hasCaptured(2) && !match.captured(2).isEmpty()) {
            page.pages.append(match.captured(2).toInt());
            page.isRange = true;
        } else if (match.hasCaptured(3) && !match.captured(3).isEmpty()) {
            QRegularExpressionMatchIterator numbers = number.globalMatch(match.captured(3));
            while (numbers.hasNext())
                page.pages.append(numbers.next().captured().toInt());
        }
        found.append(page);
        lastEnd = end;
    }
    return found;
}

namespace book_page_links {

QString linkTo(int page)
{
    return kPageLinkPrefix + QString::number(page);
}

std::optional<int> pageOf(const QString &link)
{
    if (!link.startsWith(kPageLinkPrefix))
        return std::nullopt;
    bool ok = false;
    // The whole rest must read as a number, so "12x" gives none. The page is not checked against a
    // book: 0 or a page past the end comes back as it is.
    const int page = link.mid(kPageLinkPrefix.size()).toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return page;
}

} // namespace book_page_links

} // namespace tavoni
