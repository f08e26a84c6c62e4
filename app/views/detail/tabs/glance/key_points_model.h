#pragma once

#include "app/models/notes/core_box.h"
#include "app/models/notes/core_box_pairing.h"
#include "app/models/notes/major.h"
#include "app/models/notes/note_sections.h"
#include "app/providers/navigation_state.h"
#include "app/views/detail/toc/toc_logic.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// What the key points tab shows as a whole; a failure outranks a load, a load outranks what was built.
enum class KeyPointsPhase { failed, loading, empty, ready };

/// The loads the key points tab waits for, as its phase reads them.
struct KeyPointsLoads
{
    /// The notes' load settled without failing, with notes or with none.
    bool notesSettled = false;
    /// The notes' load failed (a failed load holds no notes).
    bool notesFailed = false;
    AsyncListState majors;
    AsyncListState boxes;
    bool completed = false;
    /// The last box load of the lecture failed.
    bool boxesLoadFailed = false;
};

/// `anyCard`: at least one card was built.
KeyPointsPhase keyPointsPhaseOf(const KeyPointsLoads &loads, bool anyCard);

/// One numbered point of a key-point box.
struct KeyPoint
{
    Q_GADGET
    QML_VALUE_TYPE(keyPoint)
    /// -1 for none.
    Q_PROPERTY(int subIndex READ subIndexOrNone)
    Q_PROPERTY(bool hasSubIndex READ hasSubIndex)
    Q_PROPERTY(bool hasStart READ hasStart)
    Q_PROPERTY(QString startLabel READ startLabel)
    /// The clean label.
    Q_PROPERTY(QString label MEMBER shownLabel)
    Q_PROPERTY(QString body MEMBER body)
    Q_PROPERTY(QString anchorKey MEMBER anchorKey)

public:
    /// The point's subtopic in its section when the box is paired with the subtopics; none otherwise.
    std::optional<int> subIndex;
    /// Where that subtopic starts, in seconds; none when the subtopic has no known start.
    std::optional<double> subStart;
    /// The point's first line, trimmed, as Markdown ("**2-1. 정의**"); empty for a lead-in or an unsplit box.
    QString label;
    /// The label as a clean title ("2-1. 정의").
    QString shownLabel;
    /// The point's further lines, trimmed.
    QString body;
    /// "i#j": the card's place in the list and the point's place in the card.
    QString anchorKey;

    int subIndexOrNone() const { return subIndex.value_or(-1); }
    bool hasSubIndex() const { return subIndex.has_value(); }
    bool hasStart() const { return subStart.has_value(); }
    /// The start as the label row shows it, "(03:25~)"; empty without a start.
    QString startLabel() const;

    friend bool operator==(const KeyPoint &, const KeyPoint &) = default;
};

/// One card of the key points tab: a major section of the notes that has a key-point box.
class KeyPointsCard
{
    Q_GADGET
    QML_VALUE_TYPE(keyPointsCard)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QString shownTitle READ shownTitle)
    Q_PROPERTY(bool playable READ playable)
    Q_PROPERTY(bool chevron MEMBER chevron)
    Q_PROPERTY(bool canEdit MEMBER canEdit)

public:
    /// The card's place in the list of cards.
    int index = 0;
    NoteSection section;
    /// The major's place among the majors, counted from 1.
    int number = 0;
    /// The section's heading line numbered as its major ("## 2. 미분"): the lead of the card's copy.
    QString title;
    /// The box split into its points; renumbered under the major when it is paired with the subtopics.
    CoreBoxPairing pairing;
    QList<KeyPoint> points;
    /// Where a tap on the title plays from: the section's first script segment when it is loaded, else the major's
    /// start; none when neither is known.
    std::optional<double> start;
    /// The title row offers the notes of the whole major: only for a box not paired with the subtopics, since a
    /// paired one offers each subtopic on its point.
    bool chevron = false;
    bool canEdit = false;

    /// The title as its row shows it ("2. 미분").
    QString shownTitle() const;
    bool playable() const { return start.has_value(); }

    friend bool operator==(const KeyPointsCard &, const KeyPointsCard &) = default;
};

/// The sections of the notes with their boxes; none without notes.
QList<NoteSection> keyPointsSectionsOf(
    const std::optional<QString> &notesMarkdown, const QList<Major> &majors, const QList<CoreBox> &boxes);

/// The cards of `sections`: one per major section with a non-blank box. Every major counts towards the numbers,
/// with a box or without, so a card keeps its major's true number. `segmentStarts` holds each script segment's start
/// in seconds by segment id; `notesEditable` says whether the lecture's notes may be edited at all.
QList<KeyPointsCard> keyPointsCardsOf(
    const QList<NoteSection> &sections, const QHash<qint64, double> &segmentStarts, bool notesEditable);

/// Where a section jump lands among the cards.
struct KeyPointsJump
{
    /// The card of the jump's major; -1 when no card has that major.
    int card = -1;
    /// The point of the jump's subtopic; none when the card's box is not paired or no point is that subtopic, and
    /// the jump then goes to the card itself.
    std::optional<int> point;

    friend bool operator==(const KeyPointsJump &, const KeyPointsJump &) = default;
};

/// The card whose major starts within a millisecond of the jump's, and in it the point of the jump's subtopic: by its
/// id, or, when the id is not among the card's, by its start within a millisecond of the jump's seconds.
KeyPointsJump keyPointsJumpOf(const QList<KeyPointsCard> &cards, const SectionJumpRequest &jump);

} // namespace tavoni
