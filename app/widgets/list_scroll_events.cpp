/*
 * Turns the property changes of a Flickable into an ordered stream of calls on the registered
 * sinks. The position, overshoot and geometry handlers compare the present value with the one kept
 * from last time, so only differences travel on. A user scroll opens through begin(), from a drag,
 * an announced movement or an early position change, and closes through finish(); m_inScroll ties
 * the two together. Calls to sinks go through tell().
 */
#include "app/widgets/list_scroll_events.h"

#include <algorithm>

namespace tavoni {

namespace {

// Flickable.StopAtBounds as a bounds movement: the content stays at its ends and only the overshoot tells how far
// the user pushed past them.
constexpr int kStopAtBounds = 0;
// ListView.BottomToTop.
constexpr int kBottomToTop = 1;

// Looked up by name at run time: a property the item lacks gives an invalid QVariant and so 0.
double number(const QObject *target, const char *property)
{
    return target->property(property).toDouble();
}

bool flag(const QObject *target, const char *property)
{
    return target->property(property).toBool();
}

} // namespace

ListScrollEvents::ListScrollEvents(QObject *parent)
    : QObject(parent)
{
}

void ListScrollEvents::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    // Cut before the state below is reset, so the old item cannot feed its positions into the new
    // item's deltas.
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_target = target;
    m_inScroll = false;
    m_dragInScroll = false;
    m_direction = ScrollDirection::idle;
    if (target) {
        // Seeded from the new item so its first change gives a true step: from 300 to 310 reports
        // 10, not 310.
        m_lastY = number(target, "contentY");
        m_lastOvershoot = number(target, "verticalOvershoot");
        m_lastMetrics = metrics();
        // QQuickItem has no draggingChanged() or contentYChanged() of its own, so signals are
        // matched by string at run time. The handlers must stay declared as slots to be found.
        const auto watch = [this, target](const char *signal, const char *slot) {
            m_connections.push_back(connect(target, signal, this, slot));
        };
        watch(SIGNAL(draggingChanged()), SLOT(onDraggingChanged()));
        watch(SIGNAL(movementStarted()), SLOT(onMovementStarted()));
        watch(SIGNAL(movementEnded()), SLOT(onMovementEnded()));
        watch(SIGNAL(contentYChanged()), SLOT(onContentYChanged()));
        watch(SIGNAL(verticalOvershootChanged()), SLOT(onOvershootChanged()));
        watch(SIGNAL(contentHeightChanged()), SLOT(onGeometryChanged()));
        watch(SIGNAL(heightChanged()), SLOT(onGeometryChanged()));
        watch(SIGNAL(originYChanged()), SLOT(onGeometryChanged()));
        watch(SIGNAL(topMarginChanged()), SLOT(onGeometryChanged()));
        watch(SIGNAL(bottomMarginChanged()), SLOT(onGeometryChanged()));
    }
    Q_EMIT targetChanged();
}

void ListScrollEvents::addSink(ScrollEventSink *sink)
{
    // A sink added twice is kept once, so it hears each event once.
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back(sink);
}

void ListScrollEvents::removeSink(ScrollEventSink *sink)
{
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

ScrollMetrics ListScrollEvents::metrics() const
{
    if (!m_target)
        return {};
    ScrollMetrics metrics;
    metrics.pixels = number(m_target, "contentY");
    metrics.viewport = m_target->height();
    const double origin = number(m_target, "originY");
    // With origin 0, margins 20 and 30, content 1000 and viewport 600, the range is -20 to 430.
    // Content of 400 would give a maximum of -170, so it is raised to the minimum and the range is
    // empty, never inverted.
    metrics.minExtent = origin - number(m_target, "topMargin");
    metrics.maxExtent = std::max(metrics.minExtent,
        origin + number(m_target, "contentHeight") + number(m_target, "bottomMargin") - metrics.viewport);
    return metrics;
}

bool ListScrollEvents::downwards() const
{
    return !m_target || m_target->property("verticalLayoutDirection").toInt() != kBottomToTop;
}

void ListScrollEvents::correctBy(double delta)
{
    if (!m_target || delta == 0)
        return;
    // The position handlers still run (and keep the last position), they just tell no one.
    m_correcting = true;
    // The flag covers just the signals emitted inside setProperty(), which reach the slots
    // directly.
    m_target->setProperty("contentY", number(m_target, "contentY") + delta);
    m_correcting = false;
}

bool ListScrollEvents::held() const
{
    return m_target && flag(m_target, "dragging");
}

// On release into a fling userMoving() is still true, so the scroll stays open and
// onMovementEnded() closes it.
void ListScrollEvents::onDraggingChanged()
{
    if (flag(m_target, "dragging")) {
        // A drag that catches the fling of an earlier one is a gesture of its own.
        if (m_dragInScroll)
            finish();
        begin(true);
    } else if (!userMoving()) {
        // A drag that never moved the list (pushed against an end) has no movement to end.
        finish();
    }
}

void ListScrollEvents::onMovementStarted()
{
    // The drag or an early position change may have opened the scroll already; then no second
    // start is told.
    if (!m_inScroll)
        begin(flag(m_target, "dragging"));
}

void ListScrollEvents::onMovementEnded()
{
    finish();
}

void ListScrollEvents::onContentYChanged()
{
    const double y = number(m_target, "contentY");
    const double delta = y - m_lastY;
    // Stored before the early return. At 100, correctBy(50) leaves 150 here, so a user move to 160
    // reports 10 and not 60.
    m_lastY = y;
    if (m_correcting || delta == 0)
        return;
    // A wheel may move the list before the movement is announced.
    if (!m_inScroll && userMoving())
        begin(flag(m_target, "dragging"));
    // Sinks hear a new direction before the update that shows it; moves made by code skip this.
    if (m_inScroll)
        userMoved(delta);
    const ScrollMetrics now = metrics();
    tell([&](ScrollEventSink *sink) { sink->onUpdate(delta, now); });
}

void ListScrollEvents::onOvershootChanged()
{
    const double overshoot = number(m_target, "verticalOvershoot");
    const double delta = overshoot - m_lastOvershoot;
    m_lastOvershoot = overshoot;
    // Where the content follows the user past its ends, the position's updates already tell how far.
    if (m_correcting || delta == 0 || !m_inScroll || m_target->property("boundsMovement").toInt() != kStopAtBounds)
        return;
    userMoved(delta);
    // From -10 to -25 is a push of -15 and is told. From -25 to -5 is the way back: it can turn
    // the direction but is no overscroll.
    const bool pushedFurther = (overshoot < 0 && delta < 0) || (overshoot > 0 && delta > 0);
    if (!pushedFurther)
        return;
    const ScrollMetrics now = metrics();
    tell([&](ScrollEventSink *sink) { sink->onOverscroll(delta, now); });
}

void ListScrollEvents::onGeometryChanged()
{
    ScrollMetrics now = metrics();
    // The old position is put in so that scrolling alone does not count as a geometry change; the
    // real one goes back in before the sinks are told.
    now.pixels = m_lastMetrics.pixels;
    if (now == m_lastMetrics)
        return;
    m_lastMetrics = now;
    now.pixels = number(m_target, "contentY");
    tell([&](ScrollEventSink *sink) { sink->onMetrics(now); });
}

void ListScrollEvents::begin(bool drag)
{
    m_inScroll = true;
    m_dragInScroll = m_dragInScroll || drag;
    tell([&](ScrollEventSink *sink) { sink->onScrollStart(drag); });
}

void ListScrollEvents::finish()
{
    if (!m_inScroll)
        return;
    // Cleared before the sinks are told, so a finish() set off from within onEnd finds nothing
    // open.
    m_inScroll = false;
    m_dragInScroll = false;
    const ScrollMetrics now = metrics();
    tell([&](ScrollEventSink *sink) { sink->onEnd(now); });
    m_direction = ScrollDirection::idle;
    tell([](ScrollEventSink *sink) { sink->onUserDirection(ScrollDirection::idle); });
}

void ListScrollEvents::userMoved(double delta)
{
    // Callers have ruled out a zero delta, which would count as forward here.
    const ScrollDirection direction = delta > 0 ? ScrollDirection::reverse : ScrollDirection::forward;
    if (direction == m_direction)
        return;
    m_direction = direction;
    tell([&](ScrollEventSink *sink) { sink->onUserDirection(direction); });
}

bool ListScrollEvents::userMoving() const
{
    // Dragging alone would miss wheel movements and the fling after a release.
    return m_target && (flag(m_target, "dragging") || flag(m_target, "moving") || flag(m_target, "flicking"));
}

template<typename Call> void ListScrollEvents::tell(Call call)
{
    // A sink may leave while it is told.
    const std::vector<ScrollEventSink *> sinks = m_sinks;
    // The loop runs over the copy, so changes to m_sinks cannot upset it. The lookup skips a sink
    // that an earlier one removed, whose pointer may be dead by now; a sink added meanwhile hears
    // the next event first.
    for (ScrollEventSink *sink : sinks) {
        if (std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end())
            call(sink);
    }
}

} // namespace tavoni
