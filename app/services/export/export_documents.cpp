/*
 * Builds the Markdown text of the four exports: the script, the detailed notes, the core boxes and
 * the at-a-glance summary. Each one opens with the block from header(), adds its body and ends in
 * a single line break. The two note exports first split the notes with resolveNoteSections and
 * carry a running count of majors, so the numbers in headings and in box items agree. Number marks
 * are added by numberHeadings, either over the finished text or one section at a time.
 */
#include "app/core/formatters.h"
#include "app/core/text/ecma_pattern.h"
#include "app/core/text/ecma_text.h"
#include "app/models/display_names.h"
#include "app/models/notes/core_box_pairing.h"
#include "app/models/notes/note_edit_service.h"
#include "app/models/notes/note_sections.h"
#include "app/models/notes/study_check_edit_service.h"
#include "app/services/export/export_service.h"
#include "app/services/export/script_grouping.h"

#include <QRegularExpression>
#include <QStringList>

namespace tavoni {

namespace {

// One question line of the at-a-glance text: a list mark, the bold "Q.", the question, the arrow "→" (the ASCII
// arrow does not count) and the bold "A." with its answer.
const QRegularExpression &exportQaLineRe()
{
    // The question is matched lazily, so it ends at the first arrow that is followed by a bold
    // "A."; group 1 is the question and group 2 the answer.
    static const QRegularExpression pattern
        = ecmaPattern(QStringLiteral("^%1*[-*]%1*\\*\\*Q\\.\\*\\*%1*(%2+?)%1*→%1*\\*\\*A\\.\\*\\*%1*(%2+)%1*$"));
    return pattern;
}

// Gives question and answer a line each: "- **Q.** Why? → **A.** Because" becomes "**Q.** Why?",
// "**A.** Because" and an empty line. Lines of another form pass through unchanged.
QString splitQa(const QString &summary)
{
    QStringList lines;
    for (const QString &line : summary.split(u'\n')) {
        const QRegularExpressionMatch qa = exportQaLineRe().match(line);
        if (!qa.hasMatch()) {
            lines.append(line);
            continue;
        }
        lines.append(QStringLiteral("**Q.** ") + ecma::trimmed(qa.capturedView(1)));
        lines.append(QStringLiteral("**A.** ") + ecma::trimmed(qa.capturedView(2)));
        lines.append(QString());
    }
    // The empty line added after each pair may meet one the summary already had, so runs of empty
    // lines shrink to one. This covers the whole summary; a line holding only blanks is not empty
    // and stays.
    QStringList collapsed;
    for (const QString &line : std::as_const(lines)) {
        if (line.isEmpty() && !collapsed.isEmpty() && collapsed.last().isEmpty())
            continue;
        collapsed.append(line);
    }
    return collapsed.join(u'\n');
}

// Rewrites the self-check word in heading lines only, so the same word in running text is kept.
// Trimming serves the test alone; the line keeps its indentation.
QString renameSelfCheckHeading(const QString &markdown)
{
    QStringList lines = markdown.split(u'\n');
    for (QString &line : lines) {
        if (StudyCheckEditService::isHeading(ecma::trimmed(line)))
            line.replace(StudyCheckEditService::selfCheckWordRe(), QStringLiteral("스스로 점검"));
    }
    return lines.join(u'\n');
}

// The box with its numbered items matched to the section's sub headings under major `major` (0: as it is).
QString pairedBox(const QString &box, int major, const QString &sectionText)
{
    return major > 0 ? pairCoreBox(box, major, ExportService::countSubtopics(sectionText)).boxMarkdown : box;
}

// A box of nothing but white space counts as none, the same test sectionToMarkdown applies.
bool hasBox(const NoteSection &section)
{
    return section.boxMd && !ecma::isBlankText(*section.boxMd);
}

} // namespace

// The title line, then an empty line and the date, duration and source joined by " · ". A duration
// of zero or less and a missing or empty source are left out. The block ends in one line break, so
// callers add another to get an empty line before the body.
QString ExportService::header(const ExportMeta &meta)
{
    QStringList parts { formatters::date(meta.createdAt) };
    if (meta.durationSeconds > 0)
        parts.append(formatters::durationText(meta.durationSeconds));
    if (meta.sourceUrl && !meta.sourceUrl->isEmpty())
        parts.append(QStringLiteral("출처: [원본 강의](") + *meta.sourceUrl + u')');
    const QString metaLine = parts.join(QStringLiteral(" · "));
    QString block = QStringLiteral("# ") + meta.title + u'\n';
    if (!metaLine.isEmpty())
        block += u'\n' + metaLine + u'\n';
    return block;
}

QString ExportService::scriptToMarkdown(
    const ExportMeta &meta, const QList<Major> &majors, const QList<ScriptSegment> &segments)
{
    QString markdown = header(meta) + u'\n';
    const ScriptGrouping grouping = groupScript(majors, segments);
    // Without a grouping the segments form one flat list, with no headings to number.
    if (!grouping.grouped()) {
        for (const ScriptSegment &segment : segments)
            markdown += segmentLine(segment) + u'\n';
        return ecma::trimmedEnd(markdown) + u'\n';
    }
    // Counts subsections across all majors, because the grouping names them by that running index:
    // after a major with two subsections, the next major's first one is 2. It must advance even
    // for a subsection that gets no segment.
    int subsection = 0;
    for (const Major &major : majors) {
        markdown += QStringLiteral("## ") + major.title + QStringLiteral("\n\n");
        for (const Subsection &sub : major.subsections) {
            markdown += QStringLiteral("### ") + sub.title + QStringLiteral("\n\n");
            // Scanning the full list for each subsection keeps the segments in their given order.
            for (qsizetype i = 0; i < segments.size(); ++i) {
                if (grouping.subsectionOfSegment[i] == subsection)
                    markdown += segmentLine(segments[i]) + u'\n';
            }
            markdown += u'\n';
            ++subsection;
        }
    }
    return numberHeadings(ecma::trimmedEnd(markdown) + u'\n');
}

QString ExportService::detailNotesToMarkdown(
    const ExportMeta &meta, const QList<Major> &majors, const QList<CoreBox> &boxes, const QString &detailedMarkdown)
{
    const ResolvedNoteSections resolved = resolveNoteSections(detailedMarkdown, majors, boxes);
    // Notes that could not be split are written as one piece, without core boxes.
    if (resolved.layout == NoteLayout::whole)
        return numberHeadings(header(meta) + u'\n' + ecma::trimmed(detailedMarkdown) + u'\n');

    QString markdown = header(meta) + u'\n';
    int majorCount = 0;
    for (const NoteSection &section : resolved.sections) {
        if (NoteEditService::startsWithMajorHeading(section.text))
            ++majorCount;
        // The box items are paired under majorCount, and the heading must show the same number.
        // Numbering raises its counter before using it, hence the start of majorCount - 1: the
        // third major passes 2 and prints "3.", its first sub heading "3-1.".
        QString written = sectionToMarkdown(section, majorCount);
        // The preamble before the first major stays unnumbered.
        if (majorCount > 0)
            written = numberHeadings(written, majorCount - 1);
        markdown += written + QStringLiteral("\n\n");
    }
    return ecma::trimmedEnd(markdown) + u'\n';
}

// Writes only the boxes, each under its major's heading line; the result is none when no section
// has a box.
std::optional<QString> ExportService::coreBoxesToMarkdown(
    const ExportMeta &meta, const QList<Major> &majors, const QList<CoreBox> &boxes, const QString &detailedMarkdown)
{
    const ResolvedNoteSections resolved = resolveNoteSections(detailedMarkdown, majors, boxes);
    QString markdown = header(meta) + u'\n';
    int majorCount = 0;
    bool wroteBox = false;
    for (const NoteSection &section : resolved.sections) {
        const bool isMajor = NoteEditService::startsWithMajorHeading(section.text);
        // Majors are counted before those without a box are skipped, so the numbers match the
        // detailed notes: boxes in the first and third major appear under "1." and "3.".
        if (isMajor)
            ++majorCount;
        if (!hasBox(section))
            continue;
        // Only the heading line is taken from the section, not its body. A box in a section
        // without a major heading is written with no heading above it.
        if (isMajor) {
            const qsizetype lineFeed = section.text.indexOf(u'\n');
            const QString heading
                = ecma::trimmed(lineFeed <= 0 ? QStringView(section.text) : QStringView(section.text).first(lineFeed));
            markdown += numberHeadings(heading, majorCount - 1) + QStringLiteral("\n\n");
        }
        markdown
            += quoteBlock(pairedBox(ecma::trimmed(*section.boxMd), majorCount, section.text)) + QStringLiteral("\n\n");
        wroteBox = true;
    }
    // A header alone is not worth exporting, so the caller learns there is nothing.
    if (!wroteBox)
        return std::nullopt;
    return ecma::trimmedEnd(markdown) + u'\n';
}

QString ExportService::summaryToMarkdown(const ExportMeta &meta, const QString &summaryMarkdown)
{
    // The steps run from the inside out: pairs are split, the header is put in front, headings are
    // numbered. The two renames below therefore work on headings that already carry their numbers.
    const QString numbered = numberHeadings(header(meta) + u'\n' + splitQa(ecma::trimmed(summaryMarkdown)) + u'\n');
    return DisplayNames::renameMapHeadings(renameSelfCheckHeading(numbered));
}

} // namespace tavoni
