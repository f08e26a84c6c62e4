/*
 * Turns a notifier's requests into the `top` signal when they match this listener. On completion
 * it finds the container serving it, reads the notifier there and connects; each `requested`
 * signal then has the notifier's state compared with the lecture and target. Both are read at that
 * moment, so they may change after connecting.
 */
#include "app/widgets/tab_top_listener.h"

#include "app/navigation/front_route.h"
#include "platform/async/guard.h"
#include "platform/state/provider_handle.h"

#include <QQuickItem>

namespace tavoni {

namespace {

const QString tabTopListenerTag = QStringLiteral("[TabTopListener] ");

// The item the listener is declared in: its nearest ancestor that is an item.
QQuickItem *contextOf(QObject *listener)
{
    // Follows QObject ownership rather than the visual tree, since the listener is not an item
    // itself.
    for (QObject *object = listener->parent(); object; object = object->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(object))
            return item;
    }
    return nullptr;
}

} // namespace

bool tabTopRequestReaches(
    const TabTopRequest &request, const QString &lectureId, TabTopTarget target, bool mounted, bool front)
{
    // `none` is ruled out by itself, or a request naming no tab would match a listener whose
    // target was not set.
    return mounted && front && request.tab != TabTopTarget::none && request.tab == target
        && request.lectureId == lectureId;
}

TabTopListener::TabTopListener(QObject *parent)
    : QObject(parent)
{
}

void TabTopListener::setLectureId(const QString &lectureId)
{
    if (m_lectureId == lectureId)
        return;
    m_lectureId = lectureId;
    Q_EMIT lectureIdChanged();
}

void TabTopListener::setTarget(TabTopTarget target)
{
    if (m_target == target)
        return;
    m_target = target;
    Q_EMIT targetChanged();
}

void TabTopListener::setTargetValue(int target)
{
    async::guard(tabTopListenerTag, [&] { setTarget(TabTopTarget(target)); });
}

void TabTopListener::componentComplete()
{
    async::guard(tabTopListenerTag, [&] {
        state::Container *container = state::containerServing(this);
        // Without a container nothing is connected and m_mounted stays false, so `top` is not
        // emitted.
        if (!container)
            return;
        m_notifier = container->read(tabTopProvider);
        // Only requests made from now on count: the standing one was meant for whoever was listening then.
        connect(m_notifier, &TabTopNotifier::requested, this,
            async::guarded(tabTopListenerTag, this, &TabTopListener::onRequested));
        m_mounted = true;
    });
}

void TabTopListener::onRequested()
{
    if (!m_notifier || !m_notifier->state())
        return;
    // Looked up afresh for each request; a listener with no item above it counts as not mounted
    // and drops the request.
    const QQuickItem *context = contextOf(this);
    if (tabTopRequestReaches(*m_notifier->state(), m_lectureId, m_target, m_mounted && context, isFrontRoute(context)))
        Q_EMIT top();
}

} // namespace tavoni
