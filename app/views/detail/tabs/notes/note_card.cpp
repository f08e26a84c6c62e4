#include "app/views/detail/tabs/notes/note_card.h"

#include "app/core/formatters.h"
#include "app/core/text/ecma_text.h"
#include "app/core/text/markdown_prep.h"
#include "app/models/notes/note_edit_service.h"
#include "app/models/notes/note_excerpt.h"
#include "app/services/export/export_service.h"
#include "app/views/detail/tabs/notes/notes_tab_logic.h"

#include <QStringView>

#include <utility>

namespace tavoni {

namespace {

/// The first line of `text` (up to its first LF) and the rest after it; the rest is empty without a line feed.
std::pair<QStringView, QStringView> splitFirstLine(QStringView text)
{
    const qsizetype lineFeed = ecma::firstLineFeed(text);
    if (lineFeed < 0)
        return { text, {} };
    return { text.first(lineFeed), text.sliced(lineFeed + 1) };
}

/// The body cut into the text before its first subtopic and one piece per subtopic, each subtopic with the start
/// of its subsection. Subtopic numbers count every heading, so they stay those of the section's `subStarts`.
QList<NoteCardPiece> splitBodyBySubtopic(const QString &body, const NoteSection &section, int index)
{
    if (body.isEmpty())
        return {};
    const QList<HeadingMatch> headings = NoteEditService::subHeadings(body);
    if (headings.isEmpty())
        return { NoteCardPiece { .markdown = body } };

    QList<NoteCardPiece> pieces;
    const QString intro = ecma::trimmed(QStringView(body).first(headings.first().start));
    if (!intro.isEmpty())
        pieces.append({ .markdown = intro });
    for (qsizetype j = 0; j < headings.size(); ++j) {
        const qsizetype end = j + 1 < headings.size() ? headings[j + 1].start : body.size();
        const QString piece = ecma::trimmed(QStringView(body).sliced(headings[j].start, end - headings[j].start));
        if (piece.isEmpty())
            continue;
        const auto [headingLine, rest] = splitFirstLine(piece);
        pieces.append({
            .subtopic = int(j),
            .anchorKey = subtopicAnchorKey(index, int(j)),
            .heading = displayTitle(headingLine.toString()),
            .start = j < section.subStarts.size() ? section.subStarts[j] : std::nullopt,
            .markdown = ecma::trimmed(rest),
        });
    }
    return pieces;
}

} // namespace

QString NoteCardPiece::startLabel() const
{
    return start ? QStringLiteral("(") + formatters::timestamp(*start) + QStringLiteral("~)") : QString();
}

NoteSection displaySectionOf(const NoteSection &section, int number)
{
    const QString text
        = number >= 1 ? ExportService::numberHeadings(section.text, number - 1) : hideSourceLine(section.text);
    // The notes tab never shows the key-point box; the key points view does.
    return section.copyWith(text, std::optional<QString>());
}

NoteCard noteCardOf(const NoteSection &section, int number, int index, const QHash<qint64, double> &segmentStarts)
{
    NoteCard card;
    card.index = index;
    if (!section.majorIndex && hideSourceLine(section.text).isEmpty()) {
        card.empty = true;
        return card;
    }

    const NoteSection shown = displaySectionOf(section, number);
    card.major = section.majorIndex.has_value();
    card.copyMarkdown = ExportService::sectionToMarkdown(shown);
    if (section.segmentId) {
        const auto start = segmentStarts.constFind(*section.segmentId);
        if (start != segmentStarts.constEnd())
            card.playStart = *start;
    }

    if (NoteEditService::startsWithMajorHeading(shown.text)) {
        const QString opened = ecma::trimmedStart(shown.text);
        const auto [titleLine, rest] = splitFirstLine(opened);
        card.hasTitle = true;
        card.title = displayTitle(ecma::trimmed(titleLine));
        card.body = ecma::trimmedStart(rest);
        card.pieces = splitBodyBySubtopic(card.body, section, index);
    } else {
        card.body = shown.text;
        if (!card.body.isEmpty())
            card.pieces = { NoteCardPiece { .markdown = card.body } };
    }
    return card;
}

} // namespace tavoni
