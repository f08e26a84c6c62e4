#include "app/models/notes/study_check_edit_service.h"

#include "app/core/text/ecma_text.h"

#include <QRegularExpression>

namespace tavoni {

namespace {

/// `form` with "%1" standing for "\s" and "%2" for "." of the text format's patterns, which PCRE reads otherwise:
/// "\s" there is the wider white space of `ecma::isWhiteSpace`, "." stops at every line terminator.
QRegularExpression ecmaPattern(const QString &form)
{
    const QString space = QStringLiteral(
        u"[\\t-\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
    const QString any = QStringLiteral(u"[^\\n\\r\\x{2028}\\x{2029}]");
    return QRegularExpression(form.arg(space, any));
}

const QRegularExpression &headingPattern()
{
    static const QRegularExpression pattern = ecmaPattern(QStringLiteral(u"\\A#{1,3}%1*%2*자가%1*점검%2*\\z"));
    return pattern;
}

const QRegularExpression &questionPattern()
{
    // The prefix before the question marker, the question, the arrow and the answer.
    static const QRegularExpression pattern
        = ecmaPattern(QStringLiteral(u"\\A(%2*?)\\*\\*Q\\.?\\*\\*%1*(%2+?)%1*(→|->)%1*\\*\\*A\\.?\\*\\*%1*(%2+)\\z"));
    return pattern;
}

} // namespace

bool StudyCheckEditService::isHeading(const QString &trimmedLine)
{
    return headingPattern().match(trimmedLine).hasMatch();
}

StudyCheckDoc StudyCheckEditService::split(const QString &text)
{
    StudyCheckDoc doc;
    doc.lines = text.split(u'\n');
    for (int i = 0; i < doc.lines.size(); ++i) {
        if (isHeading(ecma::trimmed(doc.lines[i]))) {
            doc.headingLine = i;
            break;
        }
    }
    const QStringList head = doc.headingLine < 0 ? doc.lines : doc.lines.first(doc.headingLine);
    doc.head = ecma::trimmedEnd(head.join(u'\n'));
    if (doc.headingLine < 0)
        return doc;
    // Every later line is a candidate, across any later headings.
    for (int i = doc.headingLine + 1; i < doc.lines.size(); ++i) {
        const QRegularExpressionMatch match = questionPattern().match(doc.lines[i]);
        if (!match.hasMatch())
            continue;
        doc.items.append({
            .lineIndex = i,
            .prefix = match.captured(1),
            .question = ecma::trimmed(match.capturedView(2)),
            .answer = ecma::trimmed(match.capturedView(4)),
            .arrow = match.captured(3),
        });
    }
    return doc;
}

} // namespace tavoni
