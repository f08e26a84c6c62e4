/*
 * Limits the side pane's width, recognises its keyboard shortcut and turns a pointer drag on its
 * edge into widths. start() records the width and pointer position, update() works out each new
 * width from that record and hands it to the pane notifier, and end() saves; while no record
 * exists, update() and end() do nothing.
 */
#include "app/views/detail/layout/pane_resize.h"

#include "app/providers/layout/pane_notifiers.h"
#include "platform/async/guard.h"

#include <QKeyEvent>

#include <algorithm>

namespace tavoni {

namespace {

const QString paneResizeTag = QStringLiteral("[PaneResize] ");

constexpr double narrowest = 300;
constexpr double widest = 560;
/// Room the reading side keeps beside the pane whenever the body allows it.
constexpr double readingKeeps = 480;
} // namespace

double clampPane(double bodyWidth, double width)
{
    // For a body of 880 the limit is 400, for 1200 it is 560, and for 700 it is 300, since 220
    // would fall below the lower bound and std::clamp needs its bounds in order.
    const double upper = std::clamp(bodyWidth - readingKeeps, narrowest, widest);
    return std::clamp(width, narrowest, upper);
}

bool isPaneShortcut(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    return type == QEvent::KeyPress && !autoRepeat && key == Qt::Key_Backslash
        && modifiers.testFlag(Qt::ControlModifier);
}

bool isPaneShortcut(const QKeyEvent &event)
{
    return isPaneShortcut(event.type(), event.key(), event.modifiers(), event.isAutoRepeat());
}

void PaneResizeDrag::setPane(DetailPaneNotifier *pane)
{
    if (pane == m_pane)
        return;
    m_pane = pane;
    Q_EMIT paneChanged();
}

void PaneResizeDrag::setBodyWidth(double bodyWidth)
{
    if (bodyWidth == m_bodyWidth)
        return;
    m_bodyWidth = bodyWidth;
    Q_EMIT bodyWidthChanged();
}

void PaneResizeDrag::setPaneWidth(double paneWidth)
{
    if (paneWidth == m_paneWidth)
        return;
    m_paneWidth = paneWidth;
    Q_EMIT paneWidthChanged();
}

void PaneResizeDrag::start(double pointerX)
{
    async::guard(paneResizeTag, [&] {
        m_start = Start { m_paneWidth, pointerX };
        Q_EMIT draggingChanged();
    });
}

void PaneResizeDrag::update(double pointerX)
{
    async::guard(paneResizeTag, [&] {
        if (!m_start || !m_pane)
            return;
        // Measured from the start rather than the last move, so clamped moves add no drift: from
        // width 360 at x 800, a pointer at 760 asks for 400.
        m_pane->drag(clampPane(m_bodyWidth, m_start->width - (pointerX - m_start->pointerX)));
    });
}

void PaneResizeDrag::end()
{
    async::guard(paneResizeTag, [&] {
        if (!m_start)
            return;
        forget();
        if (m_pane)
            m_pane->save();
    });
}

void PaneResizeDrag::cancel()
{
    async::guard(paneResizeTag, [&] { forget(); });
}

void PaneResizeDrag::doubleTap()
{
    async::guard(paneResizeTag, [&] {
        if (m_pane)
            m_pane->reset();
    });
}

void PaneResizeDrag::forget()
{
    if (!m_start)
        return;
    m_start.reset();
    Q_EMIT draggingChanged();
}

} // namespace tavoni
