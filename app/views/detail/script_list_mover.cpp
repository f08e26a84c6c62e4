/*
 * Carries out the moves of the script list, each through the helper that fits: the controller for
 * rows by index, the registry for measuring, the placer for subsections and a property animation
 * on contentY for plain offsets. A move first stops a reveal that is still running, since two
 * writers of contentY would work against each other. The helpers sit in QPointers, which turn null
 * when the object goes, so a call can find its helper missing.
 */
#include "app/views/detail/script_list_mover.h"

#include "app/views/detail/list_layout_watch.h"
#include "app/views/detail/script_row_logic.h"
#include "app/views/detail/tab_top_glide.h"
#include "app/widgets/positioned_list_controller.h"
#include "app/widgets/scroll/arrival_placer.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"

#include <QEasingCurve>
#include <QPropertyAnimation>

namespace tavoni {

namespace {

constexpr int kRevealMs = 300;
// The object name is the only way back to a running reveal: no member keeps a pointer to it, and
// stopReveal finds it by this name among the list's direct children.
constexpr auto kRevealName = "scriptRowReveal";

/// Stops a reveal still gliding `list`, so that it does not carry the list away from where a later move put it.
void stopReveal(QQuickItem *list)
{
    if (!list)
        return;
    if (auto *running = list->findChild<QPropertyAnimation *>(QLatin1String(kRevealName), Qt::FindDirectChildrenOnly))
        running->stop();
}

} // namespace

ScriptListMover::ScriptListMover(Parts parts)
    : m_parts(std::move(parts))
{
}

bool ScriptListMover::attached() const
{
    return m_parts.controller && m_parts.controller->attached();
}

void ScriptListMover::jumpTo(int index, double alignment)
{
    if (!m_parts.controller)
        return;
    stopReveal(m_parts.controller->list());
    m_parts.controller->jumpTo(index, alignment);
}

QCoro::Task<> ScriptListMover::scrollOrJump(int index, double alignment)
{
    if (m_parts.controller)
        stopReveal(m_parts.controller->list());
    // Without a watch the list counts as not laid out.
    return scrollOrJumpWhenUnlaid(
        m_parts.controller, m_parts.watch && m_parts.watch->laidOut(), index, reduced(), alignment);
}

std::optional<ScrollAnchorGeometry> ScriptListMover::measureRow(qint64 segment) const
{
    return m_parts.registry ? m_parts.registry->measure(QVariant(segment)) : std::nullopt;
}

void ScriptListMover::moveTo(double offset)
{
    QQuickItem *list = m_parts.controller ? m_parts.controller->list() : nullptr;
    if (!list)
        return;
    stopReveal(list);
    // With reduced motion the list lands on the offset at once and no animation is created.
    if (reduced()) {
        list->setProperty("contentY", offset);
        return;
    }
    // The list is the parent, so the animation cannot outlive it and stopReveal can find it there.
    // No start value is set, so the glide begins at the contentY of the moment it starts.
    // DeleteWhenStopped below frees it both when it finishes and when it is stopped early.
    auto *reveal = new QPropertyAnimation(list, "contentY", list);
    reveal->setObjectName(QLatin1String(kRevealName));
    reveal->setEndValue(offset);
    reveal->setDuration(kRevealMs);
    reveal->setEasingCurve(QEasingCurve::InOutCubic);
    // The user's own scroll takes the list over.
    QObject::connect(list, SIGNAL(movementStarted()), reveal, SLOT(stop()));
    reveal->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ScriptListMover::glideToTop(double topPadding)
{
    if (m_parts.controller)
        stopReveal(m_parts.controller->list());
    return m_parts.controller && TabTopGlide::glideListToTop(m_parts.context, m_parts.controller, topPadding);
}

void ScriptListMover::placeSubsection(qint64 subsection, int majorIndex, std::function<void()> onArrived)
{
    // Without a placer nothing moves and onArrived is never called.
    if (!m_parts.placer)
        return;
    if (m_parts.controller)
        stopReveal(m_parts.controller->list());
    m_parts.placer->place(ScriptRowLogic::subsectionKey(subsection), std::move(onArrived),
        ArrivalPlacer::IndexedJump { majorIndex, m_parts.controller });
}

void ScriptListMover::cancelPlacement()
{
    if (m_parts.placer)
        m_parts.placer->cancelPending();
}

} // namespace tavoni
