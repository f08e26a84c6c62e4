#pragma once

#include "app/core/text/inline_run.h"
#include "app/models/script_segment.h"
#include "app/models/segment_words.h"
#include "app/widgets/inline_text.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// The text of a segment in runs, its current phrase marked: strongly from the phrase's start up to and including
/// the word being heard, lightly for the rest of the phrase. Plain text without a word, with an unusable map, or
/// when the phrase is empty or runs past the text.
InlineRuns highlightSpans(const QString &text, const SegmentWords &words, std::optional<int> wordIndex);

/// Where a tap on a segment plays from, in seconds: 0.15 s before the tapped word so its start is heard, never
/// before the segment and never below 0. No word, or one outside the segment's timed words, plays the segment from
/// its start.
double seekTargetFor(const ScriptSegment &segment, std::optional<int> wordIndex);

/// A segment's word map for QML, handed from the script's model to its row.
class SegmentWordMap
{
    Q_GADGET
    QML_VALUE_TYPE(segmentWordMap)
    Q_PROPERTY(bool usable READ usable CONSTANT)

public:
    SegmentWordMap() = default;
    explicit SegmentWordMap(SegmentWords words)
        : words(std::move(words))
    {
    }

    bool usable() const { return words.usable; }

    SegmentWords words;

    bool operator==(const SegmentWordMap &) const = default;
};

/// What the script's rows show, for QML: `ScriptRowLogic.spans(text, words, wordIndex)`. A word index below 0 is
/// none.
class ScriptRowLogic : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ScriptRowLogic(QObject *parent = nullptr);

    Q_INVOKABLE static tavoni::InlineText spans(
        const QString &text, const tavoni::SegmentWordMap &words, int wordIndex);
    /// The word at `sourceOffset` of the text; -1 off the text or when the map is not usable.
    Q_INVOKABLE static int wordAt(const tavoni::SegmentWordMap &words, int sourceOffset);
    /// "12:05".
    Q_INVOKABLE static QString stamp(double seconds);
    /// "3. Intro" for the major at index 2.
    Q_INVOKABLE static QString majorTitle(int majorIndex, const QString &title);
    /// "3-2. Title" for the second subsection of the major at index 2.
    Q_INVOKABLE static QString subsectionTitle(int majorIndex, int subsectionIndex, const QString &title);
    /// "(12:05~)".
    Q_INVOKABLE static QString subsectionStart(double seconds);
    /// The anchor and flash key of a subsection: "sub:" and its id.
    Q_INVOKABLE static QString subsectionKey(qint64 subsectionId);
};

} // namespace tavoni
