/*
 * Rewrites an old section name inside Markdown headings and copies the text between them
 * unchanged.
 */
#include "app/models/display_names.h"

#include <QRegularExpression>

namespace tavoni {

QString DisplayNames::renameMapHeadings(const QString &markdown)
{
    // The multiline option lets ^ and $ match at each line, not just at the ends of the text.
    // White space must follow the # signs, so "#tag" is no heading.
    static const QRegularExpression heading(
        QStringLiteral("^[ \\t]*#{1,6}[ \\t].*$"), QRegularExpression::MultilineOption);
    // Unicode white space too: Korean text often carries ideographic or no-break spaces.
    static const QRegularExpression oldName(
        QStringLiteral("한\\s*장\\s*지도"), QRegularExpression::UseUnicodePropertiesOption);

    QString result;
    result.reserve(markdown.size());
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = heading.globalMatch(markdown);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // `copied` marks how far the input has been written out, so the gap before a heading goes
        // in first.
        result += QStringView(markdown).mid(copied, match.capturedStart() - copied);
        result += match.captured().replace(oldName, QStringLiteral("한눈에"));
        copied = match.capturedEnd();
    }
    // Adds what follows the last heading, or the whole text when there is none.
    result += QStringView(markdown).mid(copied);
    return result;
}

} // namespace tavoni
