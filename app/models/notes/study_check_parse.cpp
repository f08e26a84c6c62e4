/*
 * Reads the text into a lead, a body and a list of questions, without the line positions that
 * editing needs. The part before the self-check heading is divided at its own first heading, and
 * the question lines are taken from what follows the self-check heading.
 */
#include "app/models/notes/study_check_parse.h"

#include "app/core/text/ecma_pattern.h"
#include "app/core/text/ecma_text.h"
#include "app/models/notes/study_check_edit_service.h"

namespace tavoni {

namespace {

const QRegularExpression &firstHeadingPattern()
{
    static const QRegularExpression pattern = ecmaPattern(QStringLiteral(u"%3#{1,6}%1"), EcmaLines::each);
    return pattern;
}

} // namespace

StudyCheckData parseStudyCheck(const QString &text)
{
    StudyCheckData data;
    const QRegularExpressionMatch heading = StudyCheckEditService::headingInTextRe().match(text);
    const QString before = ecma::trimmed(heading.hasMatch() ? QStringView(text).first(heading.capturedStart()) : text);
    const QRegularExpressionMatch first = firstHeadingPattern().match(before);
    // Text with no heading, or with one right at its start, is all body. "Intro", LF, "# A" splits
    // at offset 6 into the lead "Intro" and the body "# A".
    if (!first.hasMatch() || first.capturedStart() == 0) {
        data.body = before;
    } else {
        data.lead = ecma::trimmed(QStringView(before).first(first.capturedStart()));
        data.body = ecma::trimmed(QStringView(before).sliced(first.capturedStart()));
    }
    if (!heading.hasMatch())
        return data;
    const QStringList rest = text.sliced(heading.capturedEnd()).split(u'\n');
    for (const QString &piece : rest) {
        const QRegularExpressionMatch item = StudyCheckEditService::qaRe().match(piece);
        if (item.hasMatch())
            data.items.append({ ecma::trimmed(item.capturedView(2)), ecma::trimmed(item.capturedView(4)) });
    }
    return data;
}

} // namespace tavoni
