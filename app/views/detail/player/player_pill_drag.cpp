/*
 * Follows one pointer from press() through move() to release() and turns its sideways travel into
 * the pill's alignment and, at the end, a dock. Marks from the inner controls must arrive before
 * press(), which uses them up. While a drag runs, alignment() reads m_dragAlignment; otherwise it
 * reads the dock, so release() has to store the new dock for the pill to stay where it was
 * dropped.
 */
#include "app/views/detail/player/player_pill_drag.h"

#include "app/views/detail/player/player_pill_logic.h"
#include "platform/async/guard.h"

#include <cmath>

namespace tavoni {

namespace {

const QString playerPillDragTag = QStringLiteral("[PlayerPill] ");

} // namespace

PlayerPillDrag::PlayerPillDrag(QObject *parent)
    : QObject(parent)
{
}

void PlayerPillDrag::setDock(PlayerDockNotifier *dock)
{
    async::guard(playerPillDragTag, [&] {
        if (m_dock == dock)
            return;
        // Without this the former dock would go on signalling alignment changes here.
        if (m_dock)
            disconnect(m_dock, nullptr, this, nullptr);
        m_dock = dock;
        if (m_dock)
            connect(m_dock, &PlayerDockNotifier::dockChanged, this, &PlayerPillDrag::alignmentChanged);
        Q_EMIT dockChanged();
        Q_EMIT alignmentChanged();
    });
}

void PlayerPillDrag::setWide(bool wide)
{
    if (m_wide == wide)
        return;
    m_wide = wide;
    Q_EMIT alignmentChanged();
}

double PlayerPillDrag::dockAlignment() const
{
    return m_wide && m_dock ? PlayerPillLogic::alignmentOf(m_dock->dock()) : 0;
}

double PlayerPillDrag::alignment() const
{
    return m_dragging && m_dragAlignment ? *m_dragAlignment : dockAlignment();
}

void PlayerPillDrag::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    Q_EMIT draggingChanged();
}

void PlayerPillDrag::press(int pointId, double x)
{
    async::guard(playerPillDragTag, [&] {
        m_pointId = pointId;
        m_startX = x;
        // The inner controls mark their press before this runs; the marks belong to this press only.
        m_blocked = m_playPress || m_seekPress;
        m_playPress = false;
        m_seekPress = false;
        m_dragAlignment.reset();
        setDragging(false);
    });
}

void PlayerPillDrag::move(int pointId, double x)
{
    async::guard(playerPillDragTag, [&] {
        if (!m_wide || m_pointId != pointId || m_blocked)
            return;
        const double dx = x - m_startX;
        const double room = PlayerPillLogic::travelRoom(m_availableWidth, m_pillWidth);
        // Written as a negation so that a NaN room stops here too, along with a pill that fills
        // the width.
        if (!(room > 0))
            return;
        if (!m_dragging) {
            // Travel of exactly 18 is still a press. The test applies only until the drag starts,
            // so moving back near the start does not end it.
            if (std::abs(dx) <= PlayerPillLogic::dragThreshold)
                return;
            // Taken once per drag, because dx is the whole travel since the press and not the step
            // since the last move.
            m_startAlignment = dockAlignment();
        }
        m_dragAlignment = PlayerPillLogic::dragAlignment(m_startAlignment, dx, room);
        setDragging(true);
        Q_EMIT alignmentChanged();
    });
}

void PlayerPillDrag::release(int pointId)
{
    async::guard(playerPillDragTag, [&] {
        if (m_pointId != pointId)
            return;
        // With no pointer held, later moves fail the id test until the next press.
        m_pointId.reset();
        if (!m_dragging)
            return;
        // Read before the reset below. The drag state is cleared before the dock is set, so anyone
        // asking for the alignment during that call gets the dock's place.
        const double dropped = m_dragAlignment.value_or(m_startAlignment);
        m_dragAlignment.reset();
        setDragging(false);
        if (m_dock)
            m_dock->set(PlayerPillLogic::snapDock(dropped));
        Q_EMIT alignmentChanged();
    });
}

} // namespace tavoni
