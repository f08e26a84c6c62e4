#pragma once

#include "app/models/notes/major.h"
#include "app/models/script_segment.h"
#include "app/providers/navigation_state.h"
#include "app/views/detail/tabs/follow_gate.h"
#include "app/views/detail/tabs/reading_list.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <optional>

namespace tavoni {

class FrameScheduler;

/// The index of the first segment that starts at or after `seconds`; none when every one starts before.
std::optional<int> scriptIndexForSection(const QList<ScriptSegment> &segments, double seconds);

/// How the script tab keeps the segment being heard in view: it follows the playback record, one segment (and one
/// major) at a time, stops while the user scrolls and for 3 s after, and is held by a section jump or a return to the
/// top until a resume signal or a tap on a row. Grouped (a major has subsections): a change of major jumps to the
/// major, then reveals the row after the frame; within a major only the row moves. Flat: the row glides to 30 %.
/// Steps that run after a frame or an await check that the tab is still there and that no later jump took over.
class ScriptFollow : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        /// The current segment from a fresh read of the playback record.
        std::function<std::optional<qint64>()> currentSegment;
        /// Drops a handled section jump.
        std::function<void(int nonce)> consumeJump;
        /// The resume baseline is taken when the follow is held.
        std::function<void()> onHold;
    };

    ScriptFollow(
        ReadingList &list, FrameScheduler &frames, async::Timers &timers, Hooks hooks, QObject *parent = nullptr);

    /// The item whose frames the after-frame steps wait for; they are dropped once it goes.
    void setItem(QQuickItem *item) { m_item = item; }

    /// A new build of the loaded data: the layout maps, and a fresh follow when either list is new.
    void setData(const QList<ScriptSegment> &segments, const QList<Major> &majors);
    bool grouped() const { return m_grouped; }
    /// The list row of a segment: its major's card when grouped, its own row when flat.
    std::optional<int> rowOf(qint64 segment) const;

    /// A new playback record.
    void followTo(std::optional<qint64> segment);
    /// A resume signal or a tap on a row: following starts again from the current segment after the frame.
    void releaseHold();
    /// A section jump request, looked at while the tab is built; hidden tabs leave it for later.
    void handleSectionJump(const std::optional<SectionJumpRequest> &request, const QString &lectureId, bool visible);
    /// A second tap on the script tab.
    void goToTop();
    /// The first frame of the tab, and the application coming back while audio is loaded.
    void refollowAfterFrame();
    /// Another lecture: forget what was followed.
    void forgetFollowed();

    FollowGate &gate() { return m_gate; }
    bool jumping() const { return m_jumping; }
    int epoch() const { return m_epoch; }

Q_SIGNALS:
    /// A section jump brought subsection `subsection`'s block into view: the tab flashes it.
    void arrivedAtSubsection(qint64 subsection);

private:
    QCoro::Task<> jumpToMajorThenSegment(int major);
    bool revealSegmentRow(qint64 segment, bool skipIfInReadingZone);
    void afterFrame(std::function<void()> step);
    void arriveAtSubsection(int major, qint64 subsection);

    ReadingList &m_list;
    FrameScheduler &m_frames;
    Hooks m_hooks;
    FollowGate m_gate;
    QPointer<QQuickItem> m_item;

    QList<ScriptSegment> m_segments;
    QList<Major> m_majors;
    bool m_hasData = false;
    bool m_grouped = false;
    QHash<qint64, int> m_rowBySegment;
    QHash<qint64, int> m_majorBySegment;

    std::optional<qint64> m_lastSegment;
    std::optional<int> m_lastMajor;
    bool m_jumping = false;
    int m_epoch = 0;
    std::optional<int> m_lastJumpNonce;
};

} // namespace tavoni
