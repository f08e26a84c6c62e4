/*
 * Holds the building blocks the exports share: heading numbers, quoted core boxes, script lines,
 * and the Markdown of a single major or note section. Numbering takes its headings from
 * exportHeadings, as does needsToc, so both see the same majors. Box items are paired with the sub
 * headings of their own section, which countSubtopics counts. The functions return new text and
 * leave their input untouched.
 */
#include "app/services/export/export_service.h"

#include "app/core/formatters.h"
#include "app/core/text/ecma_text.h"
#include "app/models/notes/core_box_pairing.h"
#include "app/models/notes/note_edit_service.h"
#include "app/services/export/clipboard.h"
#include "app/services/export/export_headings.h"
#include "app/services/export/script_grouping.h"

#include <QStringView>

#include <algorithm>

namespace tavoni {

namespace {

/// The run of emoji, each with the white space after it, that opens `text`.
QStringView leadingEmoji(QStringView text)
{
    // Variation selectors count as emoji too, so one that follows a symbol stays with it. The run
    // ends at the first other character.
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = end + 1 < text.size() && text[end].isHighSurrogate() && text[end + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[end], text[end + 1]) : text[end].unicode();
        if (!isEmojiCodePoint(c))
            break;
        end += pair ? 2 : 1;
        while (end < text.size() && ecma::isWhiteSpace(text[end]))
            ++end;
    }
    return text.first(end);
}

/// `line` with `number` after its marks and after any emoji that open its title.
QString prefixHeadingNumber(QStringView line, qsizetype prefixLength, const QString &number)
{
    // Example: "## 📘 Cells" with the number "2." becomes "## 📘 2. Cells".
    const QStringView rest = line.sliced(prefixLength);
    const QStringView emoji = leadingEmoji(rest);
    QString numbered;
    numbered.reserve(line.size() + number.size() + 1);
    numbered.append(line.first(prefixLength))
        .append(emoji)
        .append(number)
        .append(u' ')
        .append(rest.sliced(emoji.size()));
    return numbered;
}

} // namespace

QString ExportService::quoteBlock(const QString &box)
{
    // Empty lines still get a ">" because a bare empty line would end the quote in Markdown.
    QString quoted = QStringLiteral("> **핵심 요약**\n>");
    for (const QString &line : ecma::trimmed(box).split(u'\n'))
        quoted += line.isEmpty() ? QStringLiteral("\n>") : QStringLiteral("\n> ") + line;
    return ecma::trimmedEnd(quoted);
}

// With a startMajor of 0, "## A" followed by "### B" becomes "## 1. A" and "### 1-1. B".
QString ExportService::numberHeadings(const QString &text, int startMajor)
{
    QString numbered;
    numbered.reserve(text.size() + text.size() / 16);
    // End of the source text already written. The spans between headings are copied unchanged,
    // which relies on the headings arriving in text order.
    qsizetype copied = 0;
    for (const ExportHeading &heading : exportHeadings(text, startMajor)) {
        const QString number = heading.isMajor ? QStringLiteral("%1.").arg(heading.major)
                                               : QStringLiteral("%1-%2.").arg(heading.major).arg(heading.sub);
        numbered.append(QStringView(text).sliced(copied, heading.start - copied));
        numbered += prefixHeadingNumber(heading.line, heading.prefixLength, number);
        // The heading's line leaves out its line break, so the break is copied with the next span.
        copied = heading.start + heading.line.size();
    }
    numbered.append(QStringView(text).sliced(copied));
    return numbered;
}

bool ExportService::needsToc(const QString &markdown)
{
    return hasSeveralMajors(exportHeadings(markdown, 0));
}

QString ExportService::segmentLine(const ScriptSegment &segment)
{
    return QStringLiteral("**[") + formatters::timestamp(segment.start) + QStringLiteral("]** ") + segment.text;
}

QString ExportService::scriptMajorToMarkdown(
    const Major &major, int position, const QList<Major> &majors, const QList<ScriptSegment> &segments)
{
    QString markdown = QStringLiteral("## ") + major.title + QStringLiteral("\n\n");
    // Grouping needs all majors, not just this one, because segments refer to subsections by an
    // index running over the whole list.
    const ScriptGrouping grouping = groupScript(majors, segments);
    if (!grouping.grouped())
        return ecma::trimmedEnd(markdown) + u'\n';

    // A position outside the list names no subsections of the grouping, so no segment can be listed there.
    const bool placed = position >= 0 && position < grouping.firstSubsectionOfMajor.size();
    for (qsizetype k = 0; k < major.subsections.size(); ++k) {
        markdown += QStringLiteral("### ") + major.subsections[k].title + QStringLiteral("\n\n");
        // Example: if this major's first subsection has index 2, its second one (k = 1) owns the
        // segments marked 3.
        const int owner = placed ? grouping.firstSubsectionOfMajor[position] + int(k) : -1;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (grouping.subsectionOfSegment[i] == owner)
                markdown += segmentLine(segments[i]) + u'\n';
        }
        markdown += u'\n';
    }
    // The zero-based position is also the number of majors before this one, so position 2 yields
    // "3.".
    return numberHeadings(ecma::trimmedEnd(markdown) + u'\n', position);
}

QString ExportService::sectionToMarkdown(const NoteSection &section, int major)
{
    // A blank box would only add an empty quote.
    if (!section.boxMd || ecma::isBlankText(*section.boxMd))
        return section.text;
    QString box = *section.boxMd;
    // A major of 0 means the section has no number, and the box keeps its items as they are.
    if (major > 0)
        box = pairCoreBox(box, major, countSubtopics(section.text)).boxMarkdown;

    QString markdown;
    // Under a major heading the quote goes between the heading line and the body; otherwise it
    // stands above the whole text.
    if (NoteEditService::startsWithMajorHeading(section.text)) {
        const QString text = ecma::trimmedStart(section.text);
        const qsizetype lineFeed = ecma::firstLineFeed(text);
        // Without a line feed the section is only a heading, and the quote ends it.
        const QString rest = lineFeed < 0 ? QString() : ecma::trimmedStart(QStringView(text).sliced(lineFeed + 1));
        markdown = ecma::trimmed(QStringView(text).first(lineFeed < 0 ? text.size() : lineFeed))
            + QStringLiteral("\n\n") + quoteBlock(box);
        if (!rest.isEmpty())
            markdown += QStringLiteral("\n\n") + rest;
    } else {
        markdown = quoteBlock(box) + QStringLiteral("\n\n") + section.text;
    }
    return ecma::trimmedEnd(markdown);
}

// The box is copied without quote marks or heading numbers, below the lecture title and, unless
// blank, the lead.
QString ExportService::coreBoxCopyMarkdown(const QString &box, const QString &lectureTitle, const QString &lead)
{
    QString markdown = QStringLiteral("# ") + lectureTitle + QStringLiteral("\n\n");
    const QString trimmedLead = ecma::trimmed(lead);
    if (!trimmedLead.isEmpty())
        markdown += trimmedLead + QStringLiteral("\n\n");
    markdown += ecma::trimmed(box);
    return ecma::trimmedEnd(markdown) + u'\n';
}

int ExportService::countSubtopics(const QString &sectionText)
{
    return int(NoteEditService::subHeadings(sectionText).size());
}

QCoro::Task<> ExportService::copyToClipboard(Clipboard &clipboard, QString text)
{
    // The clipboard's own task is handed on, so a failure reaches whoever awaits it; the clipboard
    // must live until then.
    return clipboard.setText(std::move(text));
}

} // namespace tavoni
