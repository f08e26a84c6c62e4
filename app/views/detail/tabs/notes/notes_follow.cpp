/*
 * Decides when the notes list scrolls by itself and where a jump lands, while ReadingList does the
 * moving. Builds arrive through update(), which follows the playing section unless the gate is
 * held; jump requests are resolved to a section or subtopic at once and carried out after the next
 * frame. The gate, the last followed section and the jump generation are the shared state: a hold
 * stops the follow, and a newer jump makes an older pending glide give up.
 */
#include "app/views/detail/tabs/notes/notes_follow.h"

#include "app/views/detail/tabs/notes/notes_tab_logic.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/spawn.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace {

const QString notesFollowTag = QStringLiteral("[NotesFollow] ");

// The playing card's top comes to 10 % of the list; a jumped-to card to 5 %, or 12 % when it glides there after.
constexpr double kFollowLine = 0.1;
constexpr double kJumpLine = 0.05;
constexpr double kGlideJumpLine = 0.12;
// Where a glided-to anchor ends, as a share of the list's height.
constexpr double kAnchorLine = 0.12;
// A glide to an anchor lasts a millisecond per pixel, within these bounds.
constexpr int kShortestGlideMs = 250;
constexpr int kLongestGlideMs = 900;

QEasingCurve anchorGlideCurve()
{
    // The curve of the back-to-top glide.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

NotesFollow::NotesFollow(ReadingList &list, FrameScheduler &frames, async::Timers &timers, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_frames(frames)
    , m_hooks(std::move(hooks))
    , m_gate(timers, [this] {
        if (m_hooks.onHold)
            m_hooks.onHold();
    })
{
}

void NotesFollow::update(std::optional<int> activeSection)
{
    // The release comes before the follow test and marks the active section as already followed.
    // With section 4 playing at the resume signal, nothing scrolls now; the list moves again once
    // section 5 starts.
    if (m_releasePending) {
        m_releasePending = false;
        if (m_gate.held())
            releaseHold(activeSection);
    }
    if (m_gate.held() || !activeSection || activeSection == m_lastFollowed)
        return;
    // Recorded before the scroll runs, so further builds within the same section queue no second
    // scroll.
    m_lastFollowed = activeSection;
    const int section = *activeSection;
    afterFrame([this, section] { scrollToActive(section); });
}

void NotesFollow::resumeSignalled()
{
    // A signal that comes while nothing is held leaves nothing pending, so it cannot undo a later
    // hold.
    if (m_gate.held())
        m_releasePending = true;
}

void NotesFollow::releaseHold(std::optional<int> section)
{
    m_gate.release();
    m_lastFollowed = section;
}

void NotesFollow::handleSectionJump(
    const std::optional<SectionJumpRequest> &request, const QString &lectureId, const QList<NoteSection> &sections)
{
    if (!request || request->lectureId != lectureId || request->tab != SectionJumpTab::notes
        || m_lastSectionNonce == request->nonce)
        return;
    // The request stays in its provider until it is consumed after the frame, and builds until
    // then offer it again; the remembered nonce keeps it from being taken twice.
    m_lastSectionNonce = request->nonce;
    m_gate.hold();
    const std::optional<qint64> subId
        = request->subId ? std::optional<qint64>(*request->subId) : std::optional<qint64>();
    // Resolved against the sections of this build, so the step after the frame carries a place and
    // not a reference to the list.
    const std::optional<NoteLocation> location = noteLocationForTocKey(sections, subId, request->majorStart);
    const int nonce = request->nonce;
    afterFrame([this, location, nonce] {
        if (location)
            goToLocation(*location, true, true);
        // A place that is not there is dropped quietly; the follow stays held all the same.
        if (m_hooks.consumeSectionJump)
            m_hooks.consumeSectionJump(nonce);
    });
}

void NotesFollow::handleNoteJump(
    const std::optional<NoteJumpRequest> &request, const QString &lectureId, const QList<NoteSection> &sections)
{
    // Unlike a section jump, a note jump does not hold the gate, so the follow may scroll on at
    // the next section.
    if (!request || request->lectureId != lectureId || m_lastNoteNonce == request->nonce)
        return;
    m_lastNoteNonce = request->nonce;
    const std::optional<NoteLocation> location
        = noteLocationForTitles(sections, request->majorTitle, request->subtopicTitle);
    const int nonce = request->nonce;
    afterFrame([this, location, nonce] {
        if (!location) {
            if (m_hooks.tell)
                m_hooks.tell(QStringLiteral("노트에서 해당 부분을 찾지 못했어요"));
        } else {
            goToLocation(*location, false, false);
        }
        if (m_hooks.consumeNoteJump)
            m_hooks.consumeNoteJump(nonce);
    });
}

void NotesFollow::goToLocation(const NoteLocation &location, bool sectionJump, bool instant)
{
    m_gate.clearUserScroll();
    const int generation = ++m_generation;
    const int section = location.sectionIndex;
    // A section jump to a major without a subtopic needs no anchor: it goes by list index, after
    // dropping any placement still under way.
    if (sectionJump && !location.subtopicIndex) {
        m_list.cancelPlacement();
        if (m_list.attached())
            m_list.jumpTo(section, kJumpLine);
        return;
    }
    const QString subtopicKey
        = location.subtopicIndex ? subtopicAnchorKey(section, *location.subtopicIndex) : QString();
    const QVariant anchor = location.subtopicIndex ? QVariant(subtopicKey) : QVariant(section);
    if (instant) {
        // The callback goes to the list and may run later, so it checks that this object is still
        // alive before lighting the subtopic.
        const QPointer<NotesFollow> self(this);
        m_list.place(anchor, section, [self, subtopicKey] {
            if (self && !subtopicKey.isEmpty() && self->m_hooks.flash)
                self->m_hooks.flash(subtopicKey);
        });
        return;
    }
    m_list.cancelPlacement();
    if (!subtopicKey.isEmpty() && m_hooks.flash)
        m_hooks.flash(subtopicKey);
    // An anchor that cannot be measured yet gives the glide no target. Jumping close to its
    // section first lets it be measured after the next frame.
    if (!m_list.measure(anchor) && m_list.attached())
        m_list.jumpTo(section, kGlideJumpLine);
    afterFrame([this, anchor, generation] { scrollAnchorToTop(anchor, generation); });
}

void NotesFollow::scrollAnchorToTop(const QVariant &anchor, int generation)
{
    // A later jump or a return to the top has raised the generation, and this glide would pull the
    // list away from it.
    if (generation != m_generation)
        return;
    const std::optional<ScrollAnchorGeometry> geometry = m_list.measure(anchor);
    if (!geometry)
        return;
    // In a list 800 high the anchor is to end 96 from the top.
    const double wanted = kAnchorLine * geometry->viewportHeight;
    const double target = geometry->targetFor(wanted);
    if (std::abs(target - geometry->position.pixels) < 0.5)
        return;
    // The time follows the anchor's distance from its line: with the line at 96, an anchor at 696
    // takes 600 ms, one at 200 is raised from 104 to 250 ms, and one at 1296 is cut from 1200 to
    // 900 ms.
    const int duration
        = std::clamp(int(std::lround(std::abs(geometry->anchorTop - wanted))), kShortestGlideMs, kLongestGlideMs);
    m_list.moveTo(target, duration, anchorGlideCurve());
}

void NotesFollow::scrollToActive(int section)
{
    // Tested after the frame because the user may have begun to scroll since update(). The section
    // already counts as followed, so it is not tried again while it goes on playing.
    if (m_gate.userScrolling() || !m_list.attached())
        return;
    async::spawn(m_list.scrollOrJump(section, kFollowLine), notesFollowTag);
}

void NotesFollow::goToTop()
{
    const bool started
        = m_list.attached() ? m_list.glideToTop(kTopPadding) : (m_hooks.glideWholeToTop && m_hooks.glideWholeToTop());
    // When nothing moved, the follow is left as it was; holding it here would stop it for no
    // visible reason.
    if (!started)
        return;
    m_gate.hold();
    m_gate.clearUserScroll();
    // Makes a glide still waiting for its frame give up, so it cannot work against the way to the
    // top.
    ++m_generation;
    m_list.cancelPlacement();
}

void NotesFollow::forgetJumps()
{
    m_lastNoteNonce.reset();
    m_lastSectionNonce.reset();
}

void NotesFollow::afterFrame(std::function<void()> step)
{
    // The steps capture a bare `this`, so they may run only while this weak pointer is still set.
    const QPointer<NotesFollow> self(this);
    m_frames.afterNextFrame(m_item, [self, step = std::move(step)] {
        if (self)
            step();
    });
}

} // namespace tavoni
