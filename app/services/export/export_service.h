#pragma once

#include "app/models/notes/core_box.h"
#include "app/models/notes/major.h"
#include "app/models/notes/note_sections.h"
#include "app/models/script_segment.h"
#include "platform/time/instant.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tavoni {

class Clipboard;

/// What every export's header says about its lecture.
struct ExportMeta
{
    time::Instant createdAt;
    qint64 durationSeconds = 0;
    QString title;
    std::optional<QString> sourceUrl;
};

/// The Markdown texts of a lecture's exports and of the detail screen's copy buttons. Every format of an export
/// (the file, the copied text, the document) starts from these texts, so they are built in one place and nowhere
/// else.
class ExportService
{
public:
    /// Numbers the headings outside fenced code: majors read "N." counting on from `startMajor`, sub headings
    /// "N-k."; a sub heading before any major carries `startMajor` itself. Emoji opening a title stay in front of
    /// the number. Everything else is copied unchanged.
    static QString numberHeadings(const QString &text, int startMajor = 0);

    /// Whether a document of `markdown` gets a table of contents: more than one major heading.
    static bool needsToc(const QString &markdown);

    /// "# title", and below it an empty line and the meta line (date · duration · source link) when there is one.
    static QString header(const ExportMeta &meta);

    /// The whole script under the contents' majors and subsections, numbered; a flat list of time-stamped lines
    /// when no major has subsections.
    static QString scriptToMarkdown(
        const ExportMeta &meta, const QList<Major> &majors, const QList<ScriptSegment> &segments);

    /// The detailed notes section by section, each with its key-point box quoted; notes that do not split into
    /// sections are numbered as one text, without boxes.
    static QString detailNotesToMarkdown(const ExportMeta &meta, const QList<Major> &majors,
        const QList<CoreBox> &boxes, const QString &detailedMarkdown);

    /// The key-point boxes under their major headings; none when no box has text.
    static std::optional<QString> coreBoxesToMarkdown(const ExportMeta &meta, const QList<Major> &majors,
        const QList<CoreBox> &boxes, const QString &detailedMarkdown);

    /// The at-a-glance text with each self-check question and answer on lines of their own, the self-check and
    /// overview headings under their current names.
    static QString summaryToMarkdown(const ExportMeta &meta, const QString &summaryMarkdown);

    /// "**[mm:ss]** text".
    static QString segmentLine(const ScriptSegment &segment);

    /// The script of `major`, the major at `position` among `majors`: its heading, then each of its subsections
    /// with the lines of the segments it owns, numbered as that major. When no major has subsections, the
    /// unnumbered heading alone.
    static QString scriptMajorToMarkdown(
        const Major &major, int position, const QList<Major> &majors, const QList<ScriptSegment> &segments);

    /// One notes section as it is exported and copied: its text with the key-point box quoted under the heading
    /// (in front of the text when there is no heading). With `major` above 0, a box whose numbered items match the
    /// section's sub headings one for one has them renumbered under that major ("**2.**" reads "**3-2.**" in the
    /// third). Without a box, the text unchanged.
    static QString sectionToMarkdown(const NoteSection &section, int major = 0);

    /// One key-point card as it is copied: the lecture's title as the top heading, then the card's `lead` (its
    /// numbered major heading) when it is not blank, then the box, each apart by an empty line and ending in one line
    /// break.
    static QString coreBoxCopyMarkdown(const QString &box, const QString &lectureTitle, const QString &lead);

    /// How many sub headings ("### ") `sectionText` holds outside fenced code.
    static int countSubtopics(const QString &sectionText);

    /// The box as a block quote under the "핵심 요약" label.
    static QString quoteBlock(const QString &box);

    /// Puts `text` on `clipboard`; its failure reaches the caller.
    static QCoro::Task<> copyToClipboard(Clipboard &clipboard, QString text);
};

} // namespace tavoni
