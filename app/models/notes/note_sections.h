#pragma once

#include "app/models/notes/core_box.h"
#include "app/models/notes/major.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace tavoni {

/// One display section of a lecture's detailed notes: a major with what was matched to it, the preamble, or the
/// whole notes.
struct NoteSection
{
    Q_GADGET
    Q_PROPERTY(QVariant segmentId READ segmentIdOrNull)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QVariant boxMd READ boxMdOrNull)
    Q_PROPERTY(QVariant majorIndex READ majorIndexOrNull)
    Q_PROPERTY(QVariant majorStart READ majorStartOrNull)
    Q_PROPERTY(QVariantList subStarts READ subStartsList)
    Q_PROPERTY(QVariantList subIds READ subIdsList)

public:
    /// The id of the first subsection of the matched major: the script segment the section begins at.
    std::optional<qint64> segmentId;
    /// The section's Markdown: the trimmed chunk of a major, the trimmed preamble, or the whole notes as given.
    QString text;
    /// The paired key-point box, trimmed; none when no box is paired or its text is blank.
    std::optional<QString> boxMd;
    /// The place of the section's heading among all major headings of the notes.
    std::optional<int> majorIndex;
    /// Seconds from the start of the recording to the matched major.
    std::optional<double> majorStart;
    /// Per subtopic heading, in text order: the matched subsection's start in seconds.
    QList<std::optional<double>> subStarts;
    /// Per subtopic heading, in text order: the matched subsection's id.
    QList<std::optional<qint64>> subIds;

    /// A copy with another text (none keeps this one) and box (none keeps it, an empty inner value clears it).
    NoteSection copyWith(
        std::optional<QString> newText = std::nullopt, std::optional<std::optional<QString>> newBoxMd = {}) const;

    QVariant segmentIdOrNull() const;
    QVariant boxMdOrNull() const;
    QVariant majorIndexOrNull() const;
    QVariant majorStartOrNull() const;
    QVariantList subStartsList() const;
    QVariantList subIdsList() const;

    friend bool operator==(const NoteSection &, const NoteSection &) = default;
};

enum class NoteLayout {
    /// The notes are one Markdown text.
    whole,
    /// The notes are a list of sections cut at their major headings.
    majorCollapsible,
};

struct ResolvedNoteSections
{
    NoteLayout layout = NoteLayout::whole;
    QList<NoteSection> sections;

    friend bool operator==(const ResolvedNoteSections &, const ResolvedNoteSections &) = default;
};

/// A place in a list of sections: a section and, optionally, one of its subtopic headings (0-based).
struct NoteLocation
{
    int sectionIndex = 0;
    std::optional<int> subtopicIndex;

    friend bool operator==(const NoteLocation &, const NoteLocation &) = default;
};

/// Cuts the notes into display sections and matches each heading, by title key and in order, to a major of the
/// contents and each subtopic heading to a subsection of that major; pairs each major section with a key-point box
/// by start time. Notes without a major heading, or a lecture without majors, give one whole section.
ResolvedNoteSections resolveNoteSections(const QString &notes, const QList<Major> &majors, const QList<CoreBox> &boxes);

/// The form under which titles are compared: only ASCII letters and digits, "_", Hangul syllables and single
/// spaces are left, trimmed. "🧠 1. 극한 — 정의" and "1. 극한 정의" both give "1 극한 정의".
QString normalizeSectionTitle(const QString &title);

/// The title of the subtopic heading at `headingStart`: its line (up to the next LF) without the leading "###" and
/// blanks, trimmed.
QString subtopicTitleAt(QStringView text, qsizetype headingStart);

/// The start of each major section, indexed by its major index; none for a major without a matched start.
QList<std::optional<double>> majorStartsOf(const QList<NoteSection> &sections);

/// The first section whose major starts less than a millisecond from `start`.
std::optional<int> noteSectionIndexForMajorStart(const QList<NoteSection> &sections, double start);

/// The section of the major at `majorStart`, with the subtopic of `subId` when that section has it.
std::optional<NoteLocation> noteLocationForTocKey(
    const QList<NoteSection> &sections, std::optional<qint64> subId, double majorStart);

/// The first major section whose heading has the title key of `majorTitle`, with the first subtopic of its body
/// whose title key is that of `subtopicTitle`. The preamble and a whole section have no heading to find.
std::optional<NoteLocation> noteLocationForTitles(const QList<NoteSection> &sections,
    const std::optional<QString> &majorTitle, const std::optional<QString> &subtopicTitle);

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::NoteSection)
