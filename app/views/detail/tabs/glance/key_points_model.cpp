/*
 * Turns a lecture's note sections into the cards of the key points tab, picks the tab's phase from
 * the state of its loads, and finds the card and point a section jump lands on. Sections come
 * first, then the cards built from them, and the jump lookup reads those finished cards. The
 * functions keep no state between calls, so a change in the notes, boxes or segment starts shows
 * only once the cards are built again.
 */
#include "app/views/detail/tabs/glance/key_points_model.h"

#include "app/core/formatters.h"
#include "app/core/text/ecma_text.h"
#include "app/core/text/markdown_prep.h"
#include "app/models/notes/note_edit_service.h"
#include "app/services/export/export_service.h"
#include "app/views/detail/tabs/notes/notes_tab_logic.h"

#include <cmath>

namespace tavoni {

namespace {

// Starts closer than a millisecond name the same place: they went through JSON and arithmetic on the way.
constexpr double kSameStart = 0.001;

bool sameStart(double a, double b)
{
    return std::abs(a - b) < kSameStart;
}

/// The heading line of a section: up to its first line feed, unless the text opens with one.
QString headingLineOf(const QString &text)
{
    const qsizetype lineFeed = ecma::firstLineFeed(text);
    return ecma::trimmed(lineFeed > 0 ? QStringView(text).first(lineFeed) : QStringView(text));
}

QList<KeyPoint> pointsOf(const CoreBoxPairing &pairing, const NoteSection &section, int cardIndex)
{
    QList<KeyPoint> points;
    points.reserve(pairing.chunks.size());
    for (const CoreBoxChunk &chunk : pairing.chunks) {
        KeyPoint point;
        point.subIndex = chunk.itemIndex;
        // A subtopic number outside the section's starts leaves the point without a start, and so
        // does a subtopic whose own start is unknown.
        if (point.subIndex && *point.subIndex >= 0 && *point.subIndex < section.subStarts.size())
            point.subStart = section.subStarts[*point.subIndex];
        point.label = ecma::trimmed(chunk.itemLine);
        point.shownLabel = point.label.isEmpty() ? QString() : displayTitle(point.label);
        point.body = ecma::trimmed(chunk.body);
        // The size is read before the append, so it is this point's own place, counted from 0.
        point.anchorKey = subtopicAnchorKey(cardIndex, int(points.size()));
        points.append(point);
    }
    return points;
}

} // namespace

KeyPointsPhase keyPointsPhaseOf(const KeyPointsLoads &loads, bool anyCard)
{
    const BoxesReadState boxes = boxesReadStateOf(loads.boxes, loads.completed, loads.boxesLoadFailed);
    // Failed majors count as a failure only when no value is held; with an earlier value the tab
    // carries on.
    if (loads.notesFailed || (loads.majors.failed && !loads.majors.value) || boxes == BoxesReadState::failed)
        return KeyPointsPhase::failed;
    if (!loads.notesSettled || tocAvailabilityOf(loads.majors, loads.completed) == TocAvailability::unknown
        || boxes == BoxesReadState::unknown)
        return KeyPointsPhase::loading;
    return anyCard ? KeyPointsPhase::ready : KeyPointsPhase::empty;
}

QString KeyPoint::startLabel() const
{
    return subStart ? QStringLiteral("(") + formatters::timestamp(*subStart) + QStringLiteral("~)") : QString();
}

QString KeyPointsCard::shownTitle() const
{
    return displayTitle(title);
}

QList<NoteSection> keyPointsSectionsOf(
    const std::optional<QString> &notesMarkdown, const QList<Major> &majors, const QList<CoreBox> &boxes)
{
    if (!notesMarkdown)
        return {};
    return resolveNoteSections(*notesMarkdown, majors, boxes).sections;
}

QList<KeyPointsCard> keyPointsCardsOf(
    const QList<NoteSection> &sections, const QHash<qint64, double> &segmentStarts, bool notesEditable)
{
    QList<KeyPointsCard> cards;
    int major = 0;
    for (const NoteSection &section : sections) {
        if (!NoteEditService::startsWithMajorHeading(section.text))
            continue;
        // Counted before the box check: of three majors where the second has no box, the cards get
        // index 0 and 1 but number 1 and 3.
        ++major;
        if (!section.boxMd || ecma::isBlankText(*section.boxMd))
            continue;

        KeyPointsCard card;
        card.index = int(cards.size());
        card.section = section;
        card.number = major;
        // The second argument is how many majors come before this one, so the second major passes
        // 1 and its heading reads "## 2.".
        card.title = ExportService::numberHeadings(headingLineOf(section.text), major - 1);
        card.pairing = pairCoreBox(ecma::trimmed(*section.boxMd), major, ExportService::countSubtopics(section.text));
        card.points = pointsOf(card.pairing, section, card.index);
        if (section.segmentId) {
            const auto start = segmentStarts.constFind(*section.segmentId);
            if (start != segmentStarts.constEnd())
                card.start = *start;
        }
        // Reached when the section has no segment id or that segment's start is not in the hash.
        if (!card.start)
            card.start = section.majorStart;
        card.chevron = !card.pairing.paired && section.majorStart.has_value();
        card.canEdit = notesEditable && section.majorIndex.has_value();
        cards.append(card);
    }
    return cards;
}

KeyPointsJump keyPointsJumpOf(const QList<KeyPointsCard> &cards, const SectionJumpRequest &jump)
{
    KeyPointsJump landing;
    for (const KeyPointsCard &card : cards) {
        // Compares the major's own start, not the card's `start`, which may be that of a script
        // segment and differ. The first match wins.
        if (card.section.majorStart && sameStart(*card.section.majorStart, jump.majorStart)) {
            landing.card = card.index;
            break;
        }
    }
    if (landing.card < 0)
        return landing;

    // The index doubles as the list position, so the cards must be passed in the order they were
    // built.
    const KeyPointsCard &card = cards[landing.card];
    if (!card.pairing.paired)
        return landing;
    std::optional<int> subtopic;
    if (jump.subId) {
        const qsizetype byId = card.section.subIds.indexOf(std::optional<qint64>(*jump.subId));
        if (byId >= 0)
            subtopic = int(byId);
        // Runs only when the jump has an id that this section lacks; a jump without an id stays on
        // the card.
        for (qsizetype j = 0; !subtopic && j < card.section.subStarts.size(); ++j) {
            if (card.section.subStarts[j] && sameStart(*card.section.subStarts[j], jump.seconds))
                subtopic = int(j);
        }
    }
    if (!subtopic)
        return landing;
    for (qsizetype p = 0; p < card.points.size(); ++p) {
        // A point's place can differ from its subtopic: after a lead-in, subtopic 0 is at place 1.
        // The lead-in has no subtopic and never matches.
        if (card.points[p].subIndex == subtopic) {
            landing.point = int(p);
            break;
        }
    }
    return landing;
}

} // namespace tavoni
