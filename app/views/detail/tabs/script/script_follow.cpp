/*
 * Moves the script list after the playback record and after section jumps. A record enters through
 * followTo, which looks the segment up in the map that setData built for the current layout and
 * moves the list only while the gate is open. Section jumps and the return to the top hold the
 * gate, and releaseHold opens it and follows afresh. m_epoch is raised by each jump started here
 * for a major, a section or the top, so a step that waited can tell that a later one took over.
 */
#include "app/views/detail/tabs/script/script_follow.h"

#include "app/services/export/script_grouping.h"
#include "app/views/detail/tabs/script/script_row_logic.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/spawn.h"

#include <cmath>

namespace tavoni {

namespace {

const QString scriptFollowTag = QStringLiteral("[ScriptFollow] ");

// Where rows and cards are brought: a followed row's top at 30 % of the viewport, a major card's at 5 %.
constexpr double kRowLine = 0.3;
constexpr double kMajorLine = 0.05;
// A row within the same major moves a short way, easing in and out.
constexpr int kRevealMs = 300;
// Section starts match when they differ by less than this, in seconds.
constexpr double kSameStart = 0.001;
// The list's top padding: grouped cards sit under 12, flat rows under 16.
constexpr double kGroupedTop = 12;
constexpr double kFlatTop = 16;

} // namespace

// With starts 0, 10 and 20, a time of 10 gives index 1 and 12 gives index 2. The first match is
// the right one only while segments are sorted by start.
std::optional<int> scriptIndexForSection(const QList<ScriptSegment> &segments, double seconds)
{
    for (int i = 0; i < segments.size(); ++i) {
        if (segments[i].start >= seconds)
            return i;
    }
    return std::nullopt;
}

ScriptFollow::ScriptFollow(
    ReadingList &list, FrameScheduler &frames, async::Timers &timers, Hooks hooks, QObject *parent)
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

void ScriptFollow::setData(const QList<ScriptSegment> &segments, const QList<Major> &majors)
{
    // isSharedWith compares the lists' storage, not their content: an equal list in new storage
    // counts as new. It has to be asked before the assignments below, after which both would be
    // shared.
    const bool changed = !m_hasData || !segments.isSharedWith(m_segments) || !majors.isSharedWith(m_majors);
    m_segments = segments;
    m_majors = majors;
    m_hasData = true;
    const ScriptGrouping grouping = groupScript(majors, segments);
    m_grouped = grouping.grouped();
    m_rowBySegment.clear();
    m_majorBySegment.clear();
    if (m_grouped) {
        for (int i = 0; i < segments.size(); ++i)
            m_majorBySegment.insert(segments[i].id, grouping.majorOfSubsection(grouping.subsectionOfSegment.value(i)));
    } else {
        for (int i = 0; i < segments.size(); ++i)
            m_rowBySegment.insert(segments[i].id, i);
    }
    // The same lists keep what was followed, so a rebuild for another reason does not start a
    // second jump to the same segment.
    if (!changed)
        return;
    // A reload of the script or of the majors follows afresh.
    forgetFollowed();
    // The caller fills the row models after this call; waiting a frame lets the follow start with
    // the new rows in place.
    refollowAfterFrame();
}

std::optional<int> ScriptFollow::rowOf(qint64 segment) const
{
    const QHash<qint64, int> &rows = m_grouped ? m_majorBySegment : m_rowBySegment;
    const auto found = rows.constFind(segment);
    return found == rows.constEnd() ? std::nullopt : std::optional<int>(*found);
}

void ScriptFollow::followTo(std::optional<qint64> segment)
{
    // Returning here leaves the last segment and major as they were, so a segment skipped while
    // the gate is closed still counts as new later.
    if (!segment || !m_gate.open() || !m_list.attached())
        return;
    if (m_grouped) {
        const auto major = m_majorBySegment.constFind(*segment);
        if (major == m_majorBySegment.constEnd())
            return;
        if (m_lastSegment == segment && m_lastMajor == *major)
            return;
        // An empty m_lastMajor differs from any index, so the first follow after a reset goes
        // through the major jump.
        const bool majorChanged = m_lastMajor != *major;
        m_lastSegment = segment;
        m_lastMajor = *major;
        if (majorChanged) {
            // m_lastSegment and m_lastMajor are set before the jump starts, because the jump
            // compares against them when it resumes.
            async::spawn(jumpToMajorThenSegment(*major), scriptFollowTag);
        } else if (!m_jumping && !revealSegmentRow(*segment, false)) {
            // The row could not be measured, so the major's card is brought in first and the row
            // is looked for again after that.
            async::spawn(jumpToMajorThenSegment(*major), scriptFollowTag);
        }
        // Within the major while its jump is in flight: that jump reveals the latest row when it ends.
        return;
    }
    if (m_lastSegment == segment)
        return;
    const auto row = m_rowBySegment.constFind(*segment);
    if (row == m_rowBySegment.constEnd())
        return;
    m_lastSegment = segment;
    async::spawn(m_list.scrollOrJump(*row, kRowLine), scriptFollowTag);
}

// Scrolls to the major, waits, then reveals the latest segment in it. If a jump with epoch 5 is
// still waiting when another takes epoch 6, the first one finds 5 != 6 on resuming: it leaves
// m_jumping to the second and reveals nothing.
QCoro::Task<> ScriptFollow::jumpToMajorThenSegment(int major)
{
    // The tab can be destroyed during the await, so no member may be touched afterwards before
    // this pointer is checked.
    const QPointer<ScriptFollow> self(this);
    const int epoch = ++m_epoch;
    m_jumping = true;
    try {
        QCoro::Task<> moving = m_list.scrollOrJump(major, kMajorLine);
        co_await std::move(moving);
    } catch (...) {
        if (self && m_epoch == epoch)
            m_jumping = false;
        throw;
    }
    if (!self)
        co_return;
    if (m_epoch == epoch)
        m_jumping = false;
    if (m_gate.userScrolling() || m_epoch != epoch || m_lastMajor != major)
        co_return;
    // The conditions are checked again inside, as a scroll or another jump can begin during the
    // frame. The segment is read there too, so the row revealed is the one current by then.
    afterFrame([this, epoch, major] {
        if (m_gate.userScrolling() || m_jumping || m_epoch != epoch || m_lastMajor != major || !m_lastSegment)
            return;
        revealSegmentRow(*m_lastSegment, true);
    });
}

// Returns false only when the row cannot be measured. In a viewport 800 high, a row whose top lies
// from 0 to 400 is left alone if skipIfInReadingZone is set; otherwise the row is moved to the
// line at 240.
bool ScriptFollow::revealSegmentRow(qint64 segment, bool skipIfInReadingZone)
{
    const std::optional<ScrollAnchorGeometry> row = m_list.measure(QVariant(segment));
    if (!row)
        return false;
    if (skipIfInReadingZone && row->anchorTop >= 0 && row->anchorTop <= row->viewportHeight / 2)
        return true;
    m_list.moveTo(row->targetFor(kRowLine * row->viewportHeight), kRevealMs, QEasingCurve(QEasingCurve::InOutCubic));
    return true;
}

// Does nothing unless the gate is held. Forgetting the last segment and major is what lets the
// same segment be followed again.
void ScriptFollow::releaseHold()
{
    if (!m_gate.held())
        return;
    m_gate.release();
    m_lastSegment.reset();
    m_lastMajor.reset();
    refollowAfterFrame();
}

void ScriptFollow::refollowAfterFrame()
{
    // The hook is asked after the frame, not now, so the follow starts from the segment current at
    // that moment.
    afterFrame([this] { followTo(m_hooks.currentSegment ? m_hooks.currentSegment() : std::nullopt); });
}

void ScriptFollow::forgetFollowed()
{
    m_lastSegment.reset();
    m_lastMajor.reset();
}

void ScriptFollow::handleSectionJump(
    const std::optional<SectionJumpRequest> &request, const QString &lectureId, bool visible)
{
    if (!request || request->lectureId != lectureId || request->tab != SectionJumpTab::script || !visible
        || m_lastJumpNonce == request->nonce)
        return;
    // Noted at once, since the request is consumed only a frame later and this method can be
    // called with it again before then. A request turned away above is not noted, so a hidden tab
    // can still take it once shown.
    m_lastJumpNonce = request->nonce;
    std::optional<int> major;
    for (int i = 0; i < m_majors.size(); ++i) {
        // Majors are matched by start time within a tolerance: 12.0004 matches a major at 12,
        // 12.002 does not.
        if (std::abs(m_majors[i].start - request->majorStart) < kSameStart) {
            major = i;
            break;
        }
    }
    // Held before the frame wait, so playback records arriving meanwhile do not pull the list
    // elsewhere.
    m_gate.hold();
    // The step runs after this call has returned, so it needs its own copy of the request.
    const SectionJumpRequest jump = *request;
    afterFrame([this, jump, major] {
        m_gate.clearUserScroll();
        if (!major) {
            if (m_hooks.consumeJump)
                m_hooks.consumeJump(jump.nonce);
            return;
        }
        std::optional<qint64> subsection;
        if (m_grouped) {
            for (const Subsection &candidate : m_majors[*major].subsections) {
                // An id match works for any request; a match by start time counts only for a
                // request from another tab.
                if ((jump.subId && candidate.id == *jump.subId)
                    || (jump.fromOtherTab && std::abs(candidate.start - jump.seconds) < kSameStart)) {
                    subsection = candidate.id;
                    break;
                }
            }
        }
        if (m_list.attached()) {
            if (subsection) {
                arriveAtSubsection(*major, *subsection);
            } else if (m_grouped) {
                // No subsection matched: the major's card is the target. The new epoch keeps a
                // follow jump still in flight from revealing its row over this one.
                ++m_epoch;
                m_list.cancelPlacement();
                m_list.jumpTo(*major, kMajorLine);
            } else if (const std::optional<int> row = scriptIndexForSection(m_segments, jump.seconds)) {
                // Without cards the target is the first segment starting at or after the requested
                // time; when there is none the list stays put and the request is still consumed.
                ++m_epoch;
                m_list.cancelPlacement();
                m_list.jumpTo(*row, kRowLine);
            }
        }
        if (m_hooks.consumeJump)
            m_hooks.consumeJump(jump.nonce);
    });
}

void ScriptFollow::arriveAtSubsection(int major, qint64 subsection)
{
    ++m_epoch;
    const QPointer<ScriptFollow> self(this);
    m_list.place(ScriptRowLogic::subsectionKey(subsection), major, [self, subsection] {
        if (self)
            Q_EMIT self->arrivedAtSubsection(subsection);
    });
}

void ScriptFollow::goToTop()
{
    // When the list cannot glide, the follow goes on unheld.
    if (!m_list.glideToTop(m_grouped ? kGroupedTop : kFlatTop))
        return;
    m_gate.hold();
    m_gate.clearUserScroll();
    ++m_epoch;
    // A jump in flight no longer matches the raised epoch and so will not clear this flag itself.
    m_jumping = false;
    m_list.cancelPlacement();
}

// Runs the step after the next frame of m_item, and only if this object still exists, so steps may
// capture this.
void ScriptFollow::afterFrame(std::function<void()> step)
{
    const QPointer<ScriptFollow> self(this);
    m_frames.afterNextFrame(m_item, [self, step = std::move(step)] {
        if (self)
            step();
    });
}

} // namespace tavoni
