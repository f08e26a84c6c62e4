#pragma once

#include "app/core/message_error.h"
#include "app/models/notes/core_box.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavoni {

/// Detailed notes cut at their major headings. The preamble followed by the majors gives the text back exactly.
struct NoteDoc
{
    /// The text before the first major heading; all of it when there is none.
    QString preamble;
    /// One raw chunk per major, from its heading line up to the next major heading, line ends and blank lines kept.
    QList<QString> majors;

    friend bool operator==(const NoteDoc &, const NoteDoc &) = default;
};

/// One sub-section of a major, or the major's introduction.
struct NotePart
{
    /// The "### " line, right-trimmed; none for the introduction.
    std::optional<QString> heading;
    /// The body, trimmed.
    QString text;

    NotePart copyWith(const QString &newText) const { return { heading, newText }; }

    friend bool operator==(const NotePart &, const NotePart &) = default;
};

/// One major section taken apart: its heading line and its parts in text order.
struct MajorBlock
{
    /// The "## " line, right-trimmed.
    QString heading;
    QList<NotePart> parts;

    MajorBlock withPartBody(qsizetype index, const QString &text) const;

    friend bool operator==(const MajorBlock &, const MajorBlock &) = default;
};

/// A heading found in the notes. Positions are offsets into the text scanned.
struct HeadingMatch
{
    qsizetype start = 0;
    qsizetype end = 0;
    /// The whole matched text: the heading line for a major, the four characters "### " for a sub heading.
    QString match;
    /// For a major: everything after the blanks that follow "##", untrimmed. Empty for a sub heading.
    QString title;

    friend bool operator==(const HeadingMatch &, const HeadingMatch &) = default;
};

/// An edit that would change the outline of the notes; `message()` is the sentence shown to the user.
class NoteAssembleError : public MessageError
{
public:
    using MessageError::MessageError;
};

/// The outline of detailed notes: where fenced code lies, where majors and sub-sections begin, and how the notes
/// come apart and back together. Every reader and editor of the notes goes through these, so that they all agree
/// on where a section begins.
class NoteEditService
{
public:
    /// Lines "##", at least one space or tab and some text, outside fenced code, in text order.
    static QList<HeadingMatch> majorHeadings(QStringView text);
    /// Lines beginning with exactly "### ", outside fenced code, in text order.
    static QList<HeadingMatch> subHeadings(QStringView text);
    /// Whether the first non-blank content is "##", spaces or tabs and a character that is not white space.
    static bool startsWithMajorHeading(QStringView text);

    static NoteDoc splitMajors(const QString &notes);
    static MajorBlock splitBlock(QStringView chunk);
    static QString joinMajors(const NoteDoc &doc);

    /// The key-point box of one major, when its text is not blank. `majorStarts` holds one start (in seconds, or
    /// none) per major index.
    static std::optional<QString> boxMdForMajor(
        const QList<CoreBox> &boxes, const QList<std::optional<double>> &majorStarts, int majorIndex);

    /// One major written out: its heading, then each part's heading and non-empty text, each followed by a blank
    /// line.
    static QString assembleRaw(const MajorBlock &block);
    /// `edited` written out, when it splits back into the heading and sub headings of `reference`; throws
    /// NoteAssembleError otherwise.
    static QString assembleBlock(const MajorBlock &edited, const MajorBlock &reference);
    /// The notes with the major at `majorIndex` replaced by `edited`, written out; the preamble and every other
    /// major stay as they were, character for character. Throws NoteAssembleError when the index is not a major's
    /// or the edit would add, lose or change a heading of the notes.
    static QString replaceMajor(const QString &notes, int majorIndex, const MajorBlock &edited);
    /// The notes with the major at `majorIndex` taken from `unedited`: the one of the same heading, counted among
    /// the majors of that heading (the second of two equal headings finds the second). None when there is none.
    static std::optional<QString> restoreMajorFromOriginal(
        const QString &notes, int majorIndex, const QString &unedited);
    /// Whether the major differs from its unedited version other than in white space; false without one.
    static bool bodyDiffersFromOriginal(const QString &notes, int majorIndex, const QString &unedited);
    /// Whether a box differs from its unedited text other than in white space; false without an unedited text.
    static bool boxDiffersFromOriginal(const std::optional<QString> &box, const std::optional<QString> &unedited);
    /// Every run of white space made one space, then trimmed.
    static QString norm(QStringView text);

private:
    struct FenceRange
    {
        qsizetype start;
        qsizetype end;
    };

    static QList<FenceRange> fenceRanges(QStringView text);
    static bool insideFence(const QList<FenceRange> &ranges, qsizetype position);
};

} // namespace tavoni
