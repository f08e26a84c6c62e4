#pragma once

#include "app/widgets/scroll/scroll_anchor_registry.h"

#include <qcoro/qcorotask.h>

#include <QEasingCurve>
#include <QVariant>

#include <functional>
#include <optional>

namespace tavoni {

/// A reading tab's list as its follow and its jumps move it: rows by index, anchors (rows, subsection blocks,
/// subtopics) by their id in the tab's registry.
class ReadingList
{
public:
    virtual ~ReadingList() = default;

    /// A list is there to move.
    virtual bool attached() const = 0;
    /// Puts row `index` at `alignment` of the viewport's height at once.
    virtual void jumpTo(int index, double alignment) = 0;
    /// Brings row `index` to `alignment`: a jump while the list has not laid out rows or under reduced motion, else a
    /// short glide; ends when it has arrived.
    virtual QCoro::Task<> scrollOrJump(int index, double alignment) = 0;
    /// Where an anchor stands; none when it is not built or not laid out.
    virtual std::optional<ScrollAnchorGeometry> measure(const QVariant &anchor) const = 0;
    /// Moves the list to `offset` over `durationMs` on `curve`; a jump under reduced motion. A scroll by hand takes
    /// the list over.
    virtual void moveTo(double offset, int durationMs, const QEasingCurve &curve) = 0;
    /// Glides the list back to its top; false when there is no laid-out list.
    virtual bool glideToTop(double topPadding) = 0;
    /// Brings `anchor` to the arrival line (jumping to row `index` first while it is not built) and calls
    /// `onArrived` there.
    virtual void place(const QVariant &anchor, int index, std::function<void()> onArrived) = 0;
    virtual void cancelPlacement() = 0;
};

} // namespace tavoni
