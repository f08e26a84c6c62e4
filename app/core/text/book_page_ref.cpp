#include "app/core/text/book_page_ref.h"

#include <QRegularExpression>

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
    if (page < 1 || page > labels.size())
        return std::nullopt;
    return labels[page - 1];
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
    return display(first);
}

QList<BookPageMention> BookPageRef::parseRefs(const QString &text)
{
    static const QRegularExpression mention(QStringLiteral(
        "(?<![A-Za-z0-9_])p\\.\\s?(\\d{1,5})(?:\\s?[~\\x{FF5E}]\\s?(\\d{1,5})|((?:\\s?,\\s?\\d{1,5}(?!\\d))+))?"));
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
            --start;
            ++end;
        }
        BookPageMention page { start, end, { match.captured(1).toInt() }, false };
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
    const int page = link.mid(kPageLinkPrefix.size()).toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return page;
}

} // namespace book_page_links

} // namespace tavoni
