/*
 * Turns a lecture's notes into display sections and finds places in them again.
 * resolveNoteSections cuts the text at its major headings, hands each heading the next unused
 * major with the same title key, does the same for subtopics within that major, and pairs the
 * boxes last, because the pairing needs the starts found before. The lookups at the end work on
 * the finished list: one goes by start time and subsection id, the other by titles read from the
 * section text. Titles are compared through normalizeSectionTitle, so a change to it shifts the
 * matching here and in the excerpt search.
 */
#include "app/models/notes/note_sections.h"

#include "app/core/text/ecma_text.h"
#include "app/models/notes/core_box_pairing.h"
#include "app/models/notes/note_edit_service.h"

#include <QHash>

#include <algorithm>

#include <cmath>

namespace tavoni {

namespace {

bool isTitleKeyCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u' '
        || (u >= 0xAC00 && u <= 0xD7A3);
}

/// Hands out the entries of each title key in order: the k-th asker of a key gets its k-th entry.
template<typename T> class InOrderByKey
{
public:
    void add(const QString &key, const T *entry) { entries[key].append(entry); }

    // Reading `used[key]` creates a counter at 0 for a new key. An unknown key, or one whose
    // entries are used up, gives null: with two majors titled alike and three such headings, the
    // third heading gets none.
    const T *take(const QString &key)
    {
        const auto found = entries.constFind(key);
        int &next = used[key];
        if (found == entries.cend() || found->size() <= next)
            return nullptr;
        return (*found)[next++];
    }

private:
    // The pointers lead into the caller's lists, which must outlive this object and stay unchanged
    // meanwhile.
    QHash<QString, QList<const T *>> entries;
    QHash<QString, int> used;
};

void matchSubtopics(const QString &chunk, const Major *major, NoteSection &section)
{
    const QList<HeadingMatch> headings = NoteEditService::subHeadings(chunk);
    InOrderByKey<Subsection> subsections;
    if (major) {
        for (const Subsection &subsection : major->subsections)
            subsections.add(normalizeSectionTitle(subsection.title), &subsection);
    }
    // A heading without a match still gets an empty entry in both lists, so that an index into
    // them is also the number of the subtopic heading.
    for (const HeadingMatch &heading : headings) {
        const Subsection *match = subsections.take(normalizeSectionTitle(subtopicTitleAt(chunk, heading.start)));
        section.subStarts.append(match ? std::optional(match->start) : std::nullopt);
        section.subIds.append(match ? std::optional(match->id) : std::nullopt);
    }
}

/// The title of a text's first line read as a major heading on its own: "$" holds only at the very end, so a line
/// terminator inside the line keeps it from matching.
std::optional<QString> firstLineMajorTitle(const QString &text)
{
    const qsizetype lineFeed = ecma::firstLineFeed(text);
    const QString line = ecma::trimmed(lineFeed < 0 ? QStringView(text) : QStringView(text).first(lineFeed));
    if (ecma::lineEnd(line, 0) != line.size())
        return std::nullopt;
    const QList<HeadingMatch> headings = NoteEditService::majorHeadings(line);
    if (headings.isEmpty())
        return std::nullopt;
    return ecma::trimmed(headings.first().title);
}

template<typename T> QVariant orNull(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

NoteSection NoteSection::copyWith(std::optional<QString> newText, std::optional<std::optional<QString>> newBoxMd) const
{
    NoteSection copy = *this;
    if (newText)
        copy.text = *std::move(newText);
    if (newBoxMd)
        copy.boxMd = *std::move(newBoxMd);
    return copy;
}

QVariant NoteSection::segmentIdOrNull() const
{
    return orNull(segmentId);
}
QVariant NoteSection::boxMdOrNull() const
{
    return orNull(boxMd);
}
QVariant NoteSection::majorIndexOrNull() const
{
    return orNull(majorIndex);
}
QVariant NoteSection::majorStartOrNull() const
{
    return orNull(majorStart);
}

QVariantList NoteSection::subStartsList() const
{
    QVariantList list;
    for (const auto &start : subStarts)
        list.append(orNull(start));
    return list;
}

QVariantList NoteSection::subIdsList() const
{
    QVariantList list;
    for (const auto &id : subIds)
        list.append(orNull(id));
    return list;
}

QString normalizeSectionTitle(const QString &title)
{
    QString kept;
    kept.reserve(title.size());
    for (const QChar c : title) {
        if (isTitleKeyCharacter(c))
            kept += c;
    }
    // Collapsing comes after the filter because a dropped character can leave two spaces side by
    // side: "A - B" first becomes "A  B", then "A B".
    return ecma::collapsedWhiteSpace(kept);
}

QString subtopicTitleAt(QStringView text, qsizetype headingStart)
{
    const QStringView rest = text.sliced(headingStart);
    const qsizetype lineFeed = ecma::firstLineFeed(rest);
    const QString line = ecma::trimmed(lineFeed < 0 ? rest : rest.first(lineFeed));
    if (!line.startsWith(u"###"))
        return line;
    qsizetype titleFrom = 3;
    while (titleFrom < line.size() && ecma::isBlank(line[titleFrom]))
        ++titleFrom;
    // Without a blank after the "###" the marks count as part of the title: "### Limits" gives
    // "Limits", but "###Limits" and "#### Limits" come back whole.
    if (titleFrom == 3)
        return line;
    return ecma::trimmed(QStringView(line).sliced(titleFrom));
}

ResolvedNoteSections resolveNoteSections(const QString &notes, const QList<Major> &majors, const QList<CoreBox> &boxes)
{
    const ResolvedNoteSections whole { NoteLayout::whole, { NoteSection { .text = notes } } };
    if (majors.isEmpty())
        return whole;
    const QList<HeadingMatch> headings = NoteEditService::majorHeadings(notes);
    if (headings.isEmpty())
        return whole;

    InOrderByKey<Major> majorsByKey;
    for (const Major &major : majors)
        majorsByKey.add(normalizeSectionTitle(major.title), &major);

    ResolvedNoteSections resolved { NoteLayout::majorCollapsible, {} };
    if (const QString preamble = ecma::trimmed(QStringView(notes).first(headings.first().start)); !preamble.isEmpty())
        resolved.sections.append({ .text = preamble });

    for (qsizetype i = 0; i < headings.size(); ++i) {
        const qsizetype end = i + 1 < headings.size() ? headings[i + 1].start : notes.size();
        NoteSection section;
        section.text = ecma::trimmed(QStringView(notes).sliced(headings[i].start, end - headings[i].start));
        // This counts major headings, not sections: behind a preamble, the section with major
        // index 0 is the second in the list.
        section.majorIndex = int(i);
        const Major *major = majorsByKey.take(normalizeSectionTitle(ecma::trimmed(headings[i].title)));
        if (major) {
            section.majorStart = major->start;
            if (!major->subsections.isEmpty())
                section.segmentId = major->subsections.first().id;
        }
        matchSubtopics(section.text, major, section);
        resolved.sections.append(std::move(section));
    }

    // The result is read by major index, so it needs an entry for every major heading;
    // majorStartsOf supplies one slot per heading, empty where no major matched.
    const QList<std::optional<int>> boxOfMajor = pairBoxesWithMajors(boxes, majorStartsOf(resolved.sections));
    for (NoteSection &section : resolved.sections) {
        if (!section.majorIndex)
            continue;
        if (const std::optional<int> box = boxOfMajor[*section.majorIndex]) {
            const QString boxMd = ecma::trimmed(boxes[*box].boxMarkdown);
            if (!boxMd.isEmpty())
                section.boxMd = boxMd;
        }
    }
    return resolved;
}

QList<std::optional<double>> majorStartsOf(const QList<NoteSection> &sections)
{
    // The length comes from the highest major index, not from the number of sections, so gaps are
    // allowed: indexes 0 and 2 give three entries with the middle one empty.
    int length = 0;
    for (const NoteSection &section : sections) {
        if (section.majorIndex)
            length = std::max(length, *section.majorIndex + 1);
    }
    QList<std::optional<double>> starts(length);
    for (const NoteSection &section : sections) {
        if (section.majorIndex)
            starts[*section.majorIndex] = section.majorStart;
    }
    return starts;
}

std::optional<int> noteSectionIndexForMajorStart(const QList<NoteSection> &sections, double start)
{
    for (qsizetype i = 0; i < sections.size(); ++i) {
        // The first test asks whether a start is present, not whether it is nonzero, so a major at
        // 0 seconds is found too.
        if (sections[i].majorStart && std::abs(*sections[i].majorStart - start) < 0.001)
            return int(i);
    }
    return std::nullopt;
}

std::optional<NoteLocation> noteLocationForTocKey(
    const QList<NoteSection> &sections, std::optional<qint64> subId, double majorStart)
{
    const std::optional<int> index = noteSectionIndexForMajorStart(sections, majorStart);
    if (!index)
        return std::nullopt;
    NoteLocation location { *index, std::nullopt };
    // Unmatched subtopics are empty entries in `subIds`, and an empty `subId` would compare equal
    // to the first of them, so the search runs only with a real id.
    if (subId) {
        if (const qsizetype sub = sections[*index].subIds.indexOf(subId); sub >= 0)
            location.subtopicIndex = int(sub);
    }
    return location;
}

std::optional<NoteLocation> noteLocationForTitles(const QList<NoteSection> &sections,
    const std::optional<QString> &majorTitle, const std::optional<QString> &subtopicTitle)
{
    if (!majorTitle)
        return std::nullopt;
    const QString majorKey = normalizeSectionTitle(*majorTitle);
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QString &text = sections[i].text;
        if (!NoteEditService::startsWithMajorHeading(text))
            continue;
        const std::optional<QString> title = firstLineMajorTitle(text);
        if (!title || normalizeSectionTitle(*title) != majorKey)
            continue;

        NoteLocation location { int(i), std::nullopt };
        if (!subtopicTitle)
            return location;
        const QString subtopicKey = normalizeSectionTitle(*subtopicTitle);
        const qsizetype lineFeed = ecma::firstLineFeed(text);
        const QString body = lineFeed < 0 ? QString() : ecma::trimmedStart(QStringView(text).sliced(lineFeed + 1));
        // The heading offsets count from `body`, not from `text`, so the titles must be read from
        // `body` as well. A section of one line has an empty body and gives no subtopic index.
        const QList<HeadingMatch> headings = NoteEditService::subHeadings(body);
        for (qsizetype sub = 0; sub < headings.size(); ++sub) {
            if (normalizeSectionTitle(subtopicTitleAt(body, headings[sub].start)) == subtopicKey) {
                location.subtopicIndex = int(sub);
                break;
            }
        }
        // The first major with the right title settles the result: if it lacks the subtopic, the
        // location is returned without one, and later majors of the same title are not tried.
        return location;
    }
    return std::nullopt;
}

} // namespace tavoni
