/*
 * Takes detailed notes apart at their headings, and puts them back after one major has been edited
 * or restored. Cutting into majors keeps every character, while cutting a major into parts trims
 * the texts, so only the major being edited is ever written out anew. An edit runs from
 * `splitMajors` through `splitBlock` and `assembleBlock` to `joinMajors`, and the result is split
 * again to prove that the outline held. The functions share no state; they agree because they use
 * the same heading and fence scans.
 */
#include "app/models/notes/note_edit_service.h"

#include "app/core/text/ecma_text.h"
#include "app/models/notes/core_box_pairing.h"

#include <QStringList>

#include <algorithm>

namespace tavoni {

namespace {

const QStringView fenceMarks = u"```";
const QStringView subMarks = u"### ";

const QString placeNotFoundMessage
    = QStringLiteral("고칠 자리를 찾지 못했어요. 화면을 새로 고친 뒤 다시 시도해 주세요");
const QString newSubHeadingMessage = QStringLiteral(
    "고친 내용에 새 소제목이 생겨서 저장하지 못했어요. 줄 맨 앞의 `###` 표시를 빼고 다시 시도해 주세요");
const QString emptiedBodyMessage
    = QStringLiteral("본문을 완전히 비울 수는 없어요. 지운 칸에 글을 한 줄이라도 남겨 주세요");
const QString changedOutlineMessage
    = QStringLiteral("고친 내용이 노트 구조를 바꿔서 저장하지 못했어요. 줄 맨 앞의 `#` 표시를 빼고 다시 시도해 주세요");
const QString newMajorMessage = QStringLiteral(
    "고친 내용에 새 대주제가 생겨서 저장하지 못했어요. 줄 맨 앞의 `##` 표시를 빼고 다시 시도해 주세요");

/// Calls `visit` with the start of every line, in order.
template<typename Visit> void forEachLineStart(QStringView text, Visit visit)
{
    qsizetype start = 0;
    while (start >= 0) {
        visit(start);
        start = ecma::nextLineStart(text, start);
    }
}

/// The major heading on the line starting at `start`, if it is one. A line of "##" and blanks only is still a
/// major when it has two blanks or more: the pattern's blank run gives its last blank back to the title.
std::optional<HeadingMatch> majorHeadingAt(QStringView text, qsizetype start)
{
    if (!text.sliced(start).startsWith(u"##"))
        return std::nullopt;
    const qsizetype end = ecma::lineEnd(text, start);
    const qsizetype blanksFrom = start + 2;
    qsizetype titleFrom = blanksFrom;
    while (titleFrom < end && ecma::isBlank(text[titleFrom]))
        ++titleFrom;
    const qsizetype blanks = titleFrom - blanksFrom;
    // This also keeps sub headings out: in "### Title" the third character is "#", not a blank.
    if (blanks == 0)
        return std::nullopt;
    if (titleFrom == end) {
        if (blanks < 2)
            return std::nullopt;
        // For "##" and two blanks the title becomes the last blank alone, so the line counts as a
        // major whose title is " ".
        titleFrom = end - 1;
    }
    return HeadingMatch { start, end, text.sliced(start, end - start).toString(),
        text.sliced(titleFrom, end - titleFrom).toString() };
}

} // namespace

// Works on a copy and keeps the part's heading. `index` must be that of an existing part, as it
// isn't checked here. The text is stored as given; `assembleRaw` trims it.
MajorBlock MajorBlock::withPartBody(qsizetype index, const QString &text) const
{
    MajorBlock copy = *this;
    copy.parts[index] = copy.parts[index].copyWith(text);
    return copy;
}

QList<NoteEditService::FenceRange> NoteEditService::fenceRanges(QStringView text)
{
    // Fence lines pair strictly in order: what follows the backticks (an info string, more backticks) is ignored,
    // and an opening line without a partner hides everything to the end of the text.
    QList<FenceRange> ranges;
    qsizetype open = -1;
    forEachLineStart(text, [&](qsizetype start) {
        if (!text.sliced(start).startsWith(fenceMarks))
            return;
        if (open >= 0) {
            // The range ends just past the closing backticks, which is enough to cover the start
            // of the closing line; headings are tested by their line start alone.
            ranges.append({ open, start + fenceMarks.size() });
            open = -1;
        } else {
            open = start;
        }
    });
    if (open >= 0)
        ranges.append({ open, text.size() });
    return ranges;
}

bool NoteEditService::insideFence(const QList<FenceRange> &ranges, qsizetype position)
{
    for (const FenceRange &range : ranges) {
        if (range.start <= position && position < range.end)
            return true;
    }
    return false;
}

QList<HeadingMatch> NoteEditService::majorHeadings(QStringView text)
{
    const QList<FenceRange> fences = fenceRanges(text);
    QList<HeadingMatch> headings;
    forEachLineStart(text, [&](qsizetype start) {
        if (auto heading = majorHeadingAt(text, start); heading && !insideFence(fences, start))
            headings.append(*std::move(heading));
    });
    return headings;
}

QList<HeadingMatch> NoteEditService::subHeadings(QStringView text)
{
    const QList<FenceRange> fences = fenceRanges(text);
    QList<HeadingMatch> headings;
    forEachLineStart(text, [&](qsizetype start) {
        // The blank in the marks rules out "#### ", and an indented line doesn't count either.
        if (text.sliced(start).startsWith(subMarks) && !insideFence(fences, start))
            headings.append({ start, start + subMarks.size(), subMarks.toString(), {} });
    });
    return headings;
}

// Looser and stricter than `majorHeadings`: blank space or empty lines before the "##" are
// skipped, and fences are ignored, but a title character must follow on the same line. "##" with
// blanks only is therefore no heading here.
bool NoteEditService::startsWithMajorHeading(QStringView text)
{
    const QString rest = ecma::trimmedStart(text);
    if (!rest.startsWith(u"##"))
        return false;
    qsizetype i = 2;
    while (i < rest.size() && ecma::isBlank(rest[i]))
        ++i;
    return i > 2 && i < rest.size() && !ecma::isWhiteSpace(rest[i]);
}

NoteDoc NoteEditService::splitMajors(const QString &notes)
{
    const QList<HeadingMatch> headings = majorHeadings(notes);
    if (headings.isEmpty())
        return { notes, {} };
    NoteDoc doc { notes.first(headings.first().start), {} };
    for (qsizetype i = 0; i < headings.size(); ++i) {
        // Each chunk ends where the next begins, so the pieces leave no gap and `joinMajors` needs
        // no separator.
        const qsizetype end = i + 1 < headings.size() ? headings[i + 1].start : notes.size();
        doc.majors.append(notes.sliced(headings[i].start, end - headings[i].start));
    }
    return doc;
}

// Expects a chunk that starts at its heading line, as `splitMajors` yields. Offsets of sub
// headings count from the line after it.
MajorBlock NoteEditService::splitBlock(QStringView chunk)
{
    const qsizetype lineFeed = ecma::firstLineFeed(chunk);
    if (lineFeed < 0)
        return { ecma::trimmedEnd(chunk), {} };
    MajorBlock block { ecma::trimmedEnd(chunk.first(lineFeed)), {} };
    const QStringView body = chunk.sliced(lineFeed + 1);

    const QList<HeadingMatch> subs = subHeadings(body);
    const QStringView introduction = subs.isEmpty() ? body : body.first(subs.first().start);
    // A blank introduction makes no part at all, so the first part may already be a sub-section. A
    // sub-section without text does stay, with an empty text.
    if (!ecma::isBlankText(introduction))
        block.parts.append({ std::nullopt, ecma::trimmed(introduction) });

    for (qsizetype i = 0; i < subs.size(); ++i) {
        const qsizetype end = i + 1 < subs.size() ? subs[i + 1].start : body.size();
        const QStringView segment = body.sliced(subs[i].start, end - subs[i].start);
        const qsizetype segmentFeed = ecma::firstLineFeed(segment);
        if (segmentFeed < 0) {
            block.parts.append({ ecma::trimmedEnd(segment), QString() });
            continue;
        }
        block.parts.append(
            { ecma::trimmedEnd(segment.first(segmentFeed)), ecma::trimmed(segment.sliced(segmentFeed + 1)) });
    }
    return block;
}

QString NoteEditService::joinMajors(const NoteDoc &doc)
{
    QString notes = doc.preamble;
    for (const QString &major : doc.majors)
        notes += major;
    return notes;
}

// Pairing ignores the text, so a blank box still holds its major: the result is none, and no other
// box steps in.
std::optional<QString> NoteEditService::boxMdForMajor(
    const QList<CoreBox> &boxes, const QList<std::optional<double>> &majorStarts, int majorIndex)
{
    const std::optional<int> box = boxIndexForMajor(boxes, majorStarts, majorIndex);
    if (!box || ecma::isBlankText(boxes[*box].boxMarkdown))
        return std::nullopt;
    return boxes[*box].boxMarkdown;
}

QString NoteEditService::norm(QStringView text)
{
    return ecma::collapsedWhiteSpace(text);
}

// A sub-section with no text still writes its heading: "## A" with the introduction "x" and an
// empty "### B" gives "## A\n\nx\n\n### B\n\n". The closing blank line makes sure that the next
// major starts on a line of its own.
QString NoteEditService::assembleRaw(const MajorBlock &block)
{
    QString text = block.heading + QStringLiteral("\n\n");
    for (const NotePart &part : block.parts) {
        if (part.heading)
            text += *part.heading + QStringLiteral("\n\n");
        const QString body = ecma::trimmed(part.text);
        if (!body.isEmpty())
            text += body + QStringLiteral("\n\n");
    }
    return text;
}

// Checks the edit by reading it back: the text is split again and only the headings and the number
// of parts are compared, so body texts may change freely.
QString NoteEditService::assembleBlock(const MajorBlock &edited, const MajorBlock &reference)
{
    const QString text = assembleRaw(edited);
    const MajorBlock again = splitBlock(text);
    // The sizes must be compared before `std::equal`, which would otherwise read past the end of a
    // shorter reference.
    const bool sameOutline = again.heading == reference.heading && again.parts.size() == reference.parts.size()
        && std::equal(again.parts.begin(), again.parts.end(), reference.parts.begin(),
            [](const NotePart &a, const NotePart &b) { return a.heading == b.heading; });
    if (sameOutline)
        return text;
    // The counts alone pick the message: they tell what the user most likely did to the outline.
    if (again.parts.size() > reference.parts.size())
        throw NoteAssembleError(newSubHeadingMessage);
    // An emptied introduction ends up here: it has no heading, so it writes nothing, and three
    // parts read back as two. A fence left open also lowers the count by hiding the sub headings
    // after it.
    if (again.parts.size() < reference.parts.size())
        throw NoteAssembleError(emptiedBodyMessage);
    // Reached when the count holds but a heading differs, for example when the introduction's text
    // now begins with "### X" and so turns into a sub-section.
    throw NoteAssembleError(changedOutlineMessage);
}

QString NoteEditService::replaceMajor(const QString &notes, int majorIndex, const MajorBlock &edited)
{
    NoteDoc doc = splitMajors(notes);
    if (majorIndex < 0 || majorIndex >= doc.majors.size())
        throw NoteAssembleError(placeNotFoundMessage);
    // The reference goes through the same write-out as the edit, so only what the user changed can differ.
    const MajorBlock reference = splitBlock(assembleRaw(splitBlock(doc.majors[majorIndex])));
    // The headings are noted before the replacement, as the yardstick for the check on the joined
    // notes.
    QStringList headingsBefore;
    for (const QString &major : std::as_const(doc.majors))
        headingsBefore.append(splitBlock(major).heading);
    headingsBefore[majorIndex] = reference.heading;

    // This covers the major on its own and throws before anything is joined. `doc` is a local
    // copy, so the caller's notes stay as they were.
    doc.majors[majorIndex] = assembleBlock(edited, reference);
    const QString joined = joinMajors(doc);

    // A "## " line in a part (or a fence opened there) shows only once the notes are read as a whole.
    const NoteDoc again = splitMajors(joined);
    bool sameMajors = again.majors.size() == headingsBefore.size();
    // The count alone would not do. With two majors, a last part of the first that holds "## X"
    // and then an unclosed fence adds one major and hides the other: still two, but the second
    // heading differs.
    for (qsizetype i = 0; sameMajors && i < again.majors.size(); ++i)
        sameMajors = splitBlock(again.majors[i]).heading == headingsBefore[i];
    if (!sameMajors)
        throw NoteAssembleError(newMajorMessage);
    return joined;
}

std::optional<QString> NoteEditService::restoreMajorFromOriginal(
    const QString &notes, int majorIndex, const QString &unedited)
{
    NoteDoc doc = splitMajors(notes);
    if (majorIndex < 0 || majorIndex >= doc.majors.size())
        return std::nullopt;
    const QString heading = splitBlock(doc.majors[majorIndex]).heading;
    // Counts the equal headings before this one. For the third of A, B, A it is 1, so the search
    // below passes the first A of the unedited notes and takes the second.
    qsizetype occurrence = 0;
    for (qsizetype i = 0; i < majorIndex; ++i) {
        if (splitBlock(doc.majors[i]).heading == heading)
            ++occurrence;
    }
    for (const QString &major : splitMajors(unedited).majors) {
        if (splitBlock(major).heading != heading)
            continue;
        if (occurrence-- == 0) {
            // The raw chunk goes in unchanged, without the trimming and rewriting that an edit
            // goes through.
            doc.majors[majorIndex] = major;
            return joinMajors(doc);
        }
    }
    return std::nullopt;
}

bool NoteEditService::bodyDiffersFromOriginal(const QString &notes, int majorIndex, const QString &unedited)
{
    const std::optional<QString> restored = restoreMajorFromOriginal(notes, majorIndex, unedited);
    if (!restored)
        return false;
    // A restored text exists only when `majorIndex` is a major of `notes`. Both sides are
    // normalised, so the blank lines that `assembleRaw` writes don't count as a difference.
    return norm(splitMajors(*restored).majors.at(majorIndex)) != norm(splitMajors(notes).majors.at(majorIndex));
}

bool NoteEditService::boxDiffersFromOriginal(const std::optional<QString> &box, const std::optional<QString> &unedited)
{
    if (!unedited)
        return false;
    // A missing box compares as empty text: it differs from an unedited box with text, but not
    // from a blank one.
    return norm(*unedited) != norm(box.value_or(QString()));
}

} // namespace tavoni
