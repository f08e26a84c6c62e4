/*
 * Cuts one piece of Markdown out of the notes by title. resolveNoteExcerpt splits the notes into
 * blocks at the major headings, narrows them to the majors whose title key matches, searches those
 * blocks for the subtopic and falls back to the first matching major. When no major matches, the
 * subtopic search runs over the whole list of blocks and there is no fallback. hideSourceLine
 * stands apart from this and filters the lines of a Markdown text.
 */
#include "app/models/notes/note_excerpt.h"

#include "app/core/text/ecma_text.h"
#include "app/models/notes/note_edit_service.h"
#include "app/models/notes/note_sections.h"

#include <QList>
#include <QStringList>

namespace tavoni {

namespace {

/// A unit of the excerpt search: a major, or the text before the first major (without a title).
struct Block
{
    std::optional<QString> title;
    QString md;
};

QList<Block> blocksOf(const QString &notes)
{
    const QList<HeadingMatch> headings = NoteEditService::majorHeadings(notes);
    QList<Block> blocks;
    const QString leading = headings.isEmpty() ? notes : notes.first(headings.first().start);
    if (!ecma::isBlankText(leading))
        blocks.append({ std::nullopt, leading });
    for (qsizetype i = 0; i < headings.size(); ++i) {
        // A block runs from its heading to the start of the next one, so the heading line stays in
        // `md`: with headings at 10 and 50 in a text of 80 characters, the blocks are [10, 50) and
        // [50, 80).
        const qsizetype end = i + 1 < headings.size() ? headings[i + 1].start : notes.size();
        blocks.append({ ecma::trimmed(headings[i].title), notes.sliced(headings[i].start, end - headings[i].start) });
    }
    return blocks;
}

/// The first non-empty subtopic of `block` whose title key is `key`, from its heading to the next one, trimmed.
std::optional<QString> subtopicIn(const Block &block, const QString &key)
{
    const QList<HeadingMatch> headings = NoteEditService::subHeadings(block.md);
    for (qsizetype i = 0; i < headings.size(); ++i) {
        if (normalizeSectionTitle(subtopicTitleAt(block.md, headings[i].start)) != key)
            continue;
        const qsizetype end = i + 1 < headings.size() ? headings[i + 1].start : block.md.size();
        const QString slice = ecma::trimmed(QStringView(block.md).sliced(headings[i].start, end - headings[i].start));
        if (!slice.isEmpty())
            return slice;
    }
    return std::nullopt;
}

bool isSourceLine(QStringView line)
{
    qsizetype i = 0;
    const auto skipWhiteSpace = [&] {
        while (i < line.size() && ecma::isWhiteSpace(line[i]))
            ++i;
    };
    skipWhiteSpace();
    if (!line.sliced(i).startsWith(u"\U0001F517"))
        return false;
    // The link emoji lies outside the BMP and takes two UTF-16 units, so `i` moves by 2 to stand
    // behind it.
    i += 2;
    skipWhiteSpace();
    return line.sliced(i).startsWith(u"**출처**");
}

} // namespace

NoteExcerpt resolveNoteExcerpt(
    const std::optional<QString> &majorTitle, const QString &notes, const std::optional<QString> &subtopicTitle)
{
    if (ecma::isBlankText(notes))
        return {};
    const QList<Block> blocks = blocksOf(notes);
    if (blocks.isEmpty())
        return {};

    QList<Block> candidates;
    if (majorTitle) {
        const QString key = normalizeSectionTitle(*majorTitle);
        for (const Block &block : blocks) {
            // The text before the first major has no title and is left out here, even when the
            // wanted key is empty.
            if (block.title && normalizeSectionTitle(*block.title) == key)
                candidates.append(block);
        }
    }

    if (subtopicTitle) {
        const QString key = normalizeSectionTitle(*subtopicTitle);
        for (const Block &block : candidates.isEmpty() ? blocks : candidates) {
            if (std::optional<QString> slice = subtopicIn(block, key))
                return { NoteExcerptKind::subtopic, block.title, std::move(slice) };
        }
    }

    // With candidates at hand, a subtopic that was not found yields the first matching major
    // instead of nothing.
    if (candidates.isEmpty())
        return {};
    const QString md = ecma::trimmed(candidates.first().md);
    if (md.isEmpty())
        return {};
    return { NoteExcerptKind::major, candidates.first().title, md };
}

QString hideSourceLine(const QString &markdown)
{
    QStringList kept;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        if (!isSourceLine(line))
            kept.append(line);
    }
    return ecma::trimmed(kept.join(QLatin1Char('\n')));
}

} // namespace tavoni
