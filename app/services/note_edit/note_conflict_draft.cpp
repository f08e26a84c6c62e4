/*
 * Puts a user's unsaved draft into a note text below a marker line, and takes it out again at a
 * later conflict. appendToMajorBody and insertIntoStudyHead both pass the draft through
 * stripHeadings first, and draftToKeep finds the marker line to tell the draft from the text
 * around it. The functions keep no state and share only the marker and the split at line feeds, so
 * a changed marker text would leave older drafts unrecognised.
 */
#include "app/services/note_edit/note_conflict_draft.h"

#include "app/core/text/ecma_text.h"
#include "app/models/notes/study_check_edit_service.h"

#include <QRegularExpression>
#include <QStringList>

namespace tavoni {

namespace {

const QChar lineFeed = QLatin1Char('\n');

/// The first line whose trimmed text is the marker; -1 without one.
qsizetype markerLine(const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (ecma::trimmed(lines[i]) == NoteConflictDraft::marker)
            return i;
    }
    return -1;
}

QString joinedRange(const QStringList &lines, qsizetype from, qsizetype to)
{
    return lines.mid(from, to - from).join(lineFeed);
}

} // namespace

QString NoteConflictDraft::stripHeadings(const QString &draft)
{
    // At most six marks are taken: "## Title" becomes "▸ Title", and "####### x" becomes "▸ # x",
    // where the leftover mark no longer starts the line.
    static const QRegularExpression headingMarks(QStringLiteral("^[ \\t]*#{1,6}[ \\t]*"));
    QStringList lines = draft.split(lineFeed);
    for (QString &line : lines) {
        const QRegularExpressionMatch match = headingMarks.match(line);
        if (match.hasMatch())
            line.replace(0, match.capturedLength(), QStringLiteral("▸ "));
    }
    return lines.join(lineFeed);
}

QString NoteConflictDraft::appendToMajorBody(const QString &body, const QString &draft)
{
    return ecma::trimmedEnd(body) + QStringLiteral("\n\n") + marker + QStringLiteral("\n\n") + stripHeadings(draft);
}

QString NoteConflictDraft::insertIntoStudyHead(const QString &text, const QString &draft)
{
    QStringList lines = text.split(lineFeed);
    const int heading = StudyCheckEditService::split(text).headingLine;
    const QStringList inserted { QString(), marker, QString(), stripHeadings(draft), QString() };
    // The heading line is an index into the same split text. With the heading at 3, the five
    // entries go in at 3 to 7 and the heading moves down to 8.
    const qsizetype at = heading >= 0 ? heading : lines.size();
    for (qsizetype i = 0; i < inserted.size(); ++i)
        lines.insert(at + i, inserted[i]);
    return lines.join(lineFeed);
}

QString NoteConflictDraft::draftToKeep(const QString &draft, const std::optional<QString> &pristine, bool selfCheck)
{
    const QStringList lines = draft.split(lineFeed);
    const qsizetype marked = markerLine(lines);
    if (marked < 0)
        return draft;
    // Outside the at-a-glance text nothing ends the draft, so it runs to the last line.
    qsizetype end = lines.size();
    if (selfCheck) {
        for (qsizetype i = marked + 1; i < lines.size(); ++i) {
            if (StudyCheckEditService::isHeading(ecma::trimmed(lines[i]))) {
                end = i;
                break;
            }
        }
    }
    if (pristine) {
        const QString outside = (lines.mid(0, marked) + lines.mid(end)).join(lineFeed);
        // Only the text around the draft tells whether the user worked on the server version too.
        if (NoteEditService::norm(outside) == NoteEditService::norm(*pristine))
            return ecma::trimmed(joinedRange(lines, marked + 1, end));
    }
    // Without a pristine text, or with changes around the draft, the two parts cannot be told
    // apart by worth, so both stay.
    QStringList kept = lines;
    kept.removeAt(marked);
    return ecma::trimmed(kept.join(lineFeed));
}

QString notePlainText(NoteEditScope scope, const MajorBlock &block, const std::optional<QString> &boxMarkdown)
{
    if (scope == NoteEditScope::box)
        return ecma::trimmed(boxMarkdown.value_or(QString()));
    QString text;
    for (const NotePart &part : block.parts) {
        if (part.heading)
            text += *part.heading + lineFeed;
        text += part.text + QStringLiteral("\n\n");
    }
    return ecma::trimmedEnd(text);
}

} // namespace tavoni
