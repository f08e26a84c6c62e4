/*
 * Carries out the moves of a reading tab's list by handing them to the controller, the registry
 * and the placer, and by animating contentY itself in moveTo(). The parts are weak pointers that
 * may be null or go away, so each is tested before use. Since a reveal from moveTo() would keep
 * writing contentY, the other moves stop it before they start.
 */
#include "app/views/detail/tabs/reading_list_mover.h"

#include "app/views/detail/tabs/list_layout_watch.h"
#include "app/views/detail/tabs/tab_top_glide.h"
#include "app/widgets/positioned_list_controller.h"
#include "app/widgets/scroll/arrival_placer.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"

#include <QEasingCurve>
#include <QPropertyAnimation>

namespace tavoni {

namespace {

// The object name moveTo() gives its animation. No pointer to the animation is kept, so
// stopReveal() finds it among the list's children by this name.
constexpr auto kRevealName = "readingListReveal";

/// Stops a reveal still gliding `list`, so that it does not carry the list away from where a later move put it.
void stopReveal(QQuickItem *list)
{
    if (!list)
        return;
    if (auto *running = list->findChild<QPropertyAnimation *>(QLatin1String(kRevealName), Qt::FindDirectChildrenOnly))
        running->stop();
}

} // namespace

ReadingListMover::ReadingListMover(Parts parts)
    : m_parts(std::move(parts))
{
}

bool ReadingListMover::attached() const
{
    return m_parts.controller && m_parts.controller->attached();
}

void ReadingListMover::jumpTo(int index, double alignment)
{
    if (!m_parts.controller)
        return;
    stopReveal(m_parts.controller->list());
    m_parts.controller->jumpTo(index, alignment);
}

QCoro::Task<> ReadingListMover::scrollOrJump(int index, double alignment)
{
    if (m_parts.controller)
        stopReveal(m_parts.controller->list());
    // A missing watch counts as a list that is not laid out, which leads to a jump and not a
    // glide.
    return scrollOrJumpWhenUnlaid(
        m_parts.controller, m_parts.watch && m_parts.watch->laidOut(), index, reduced(), alignment);
}

std::optional<ScrollAnchorGeometry> ReadingListMover::measure(const QVariant &anchor) const
{
    return m_parts.registry ? m_parts.registry->measure(anchor) : std::nullopt;
}

void ReadingListMover::moveTo(double offset, int durationMs, const QEasingCurve &curve)
{
    QQuickItem *list = m_parts.controller ? m_parts.controller->list() : nullptr;
    if (!list)
        return;
    stopReveal(list);
    if (reduced()) {
        list->setProperty("contentY", offset);
        return;
    }
    // No start value is set, so the glide begins at the contentY of the moment it starts. The list
    // is the parent: it takes the animation with it when destroyed, and stopReveal() searches only
    // its direct children.
    auto *reveal = new QPropertyAnimation(list, "contentY", list);
    reveal->setObjectName(QLatin1String(kRevealName));
    reveal->setEndValue(offset);
    reveal->setDuration(durationMs);
    reveal->setEasingCurve(curve);
    // The user's own scroll takes the list over.
    QObject::connect(list, SIGNAL(movementStarted()), reveal, SLOT(stop()));
    reveal->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ReadingListMover::glideToTop(double topPadding)
{
    if (m_parts.controller)
        stopReveal(m_parts.controller->list());
    return m_parts.controller && TabTopGlide::glideListToTop(m_parts.context, m_parts.controller, topPadding);
}

void ReadingListMover::place(const QVariant &anchor, int index, std::function<void()> onArrived)
{
    // Without a placer nothing happens at all: a running reveal goes on and onArrived is not
    // called.
    if (!m_parts.placer)
        return;
    if (m_parts.controller)
        stopReveal(m_parts.controller->list());
    m_parts.placer->place(anchor, std::move(onArrived), ArrivalPlacer::IndexedJump { index, m_parts.controller });
}

// Ends only a placement still pending; a reveal started by moveTo() keeps gliding.
void ReadingListMover::cancelPlacement()
{
    if (m_parts.placer)
        m_parts.placer->cancelPending();
}

} // namespace tavoni
