/*
 * Decides when to emit `focusField`, so that a chat the user opened can be typed in at once.
 * Completion, a new pane, a change of the pane's visible or enabled state and the navigation's
 * `chatFocusRequested` all lead to `consider`. That checks that the pane shows, then that a focus
 * is due, and queues the signal.
 */
#include "app/views/chat/pane/chat_field_focus.h"

#include "app/providers/navigation_state.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QQuickItem>

#include <utility>

namespace tavoni {

namespace {

const QString chatFieldFocusTag = QStringLiteral("[ChatFieldFocus] ");

} // namespace

ChatFieldFocus::ChatFieldFocus(QObject *parent)
    : QObject(parent)
{
}

void ChatFieldFocus::setPane(QQuickItem *pane)
{
    async::guard(chatFieldFocusTag, [&] {
        if (m_pane == pane)
            return;
        m_pane = pane;
        // Before completion the pane is only stored; `componentComplete` starts the watch once the
        // other inputs are set too.
        if (m_complete)
            watchPane();
        Q_EMIT inputsChanged();
    });
}

void ChatFieldFocus::setLectureId(const QString &lectureId)
{
    if (m_lectureId == lectureId)
        return;
    m_lectureId = lectureId;
    Q_EMIT inputsChanged();
}

void ChatFieldFocus::setUnified(bool unified)
{
    if (m_unified == unified)
        return;
    m_unified = unified;
    Q_EMIT inputsChanged();
}

void ChatFieldFocus::componentComplete()
{
    async::guard(chatFieldFocusTag, [&] {
        m_complete = true;
        if (state::Container *run = state::containerServing(this)) {
            m_navigation = run->read(navigationProvider);
            connect(m_navigation, &NavigationNotifier::chatFocusRequested, this,
                async::guarded(chatFieldFocusTag, this, &ChatFieldFocus::consider));
        }
        watchPane();
    });
}

void ChatFieldFocus::watchPane()
{
    // The connections to the former pane end here, or its changes would still run `consider` for
    // the new one.
    disconnect(m_visibleWatch);
    disconnect(m_enabledWatch);
    if (m_pane) {
        m_visibleWatch = connect(m_pane, &QQuickItem::visibleChanged, this,
            async::guarded(chatFieldFocusTag, this, &ChatFieldFocus::consider));
        m_enabledWatch = connect(m_pane, &QQuickItem::enabledChanged, this,
            async::guarded(chatFieldFocusTag, this, &ChatFieldFocus::consider));
    }
    // The pane's place is laid out and the focus of the surface that opened it settled before the field takes it.
    QMetaObject::invokeMethod(
        this, async::guarded(chatFieldFocusTag, this, &ChatFieldFocus::consider), Qt::QueuedConnection);
}

bool ChatFieldFocus::shown() const
{
    return m_pane && m_pane->window() && m_pane->isVisible() && m_pane->isEnabled();
}

void ChatFieldFocus::consider()
{
    // This comes before the request is looked at, so a hidden pane leaves it standing for a later
    // showing.
    if (!shown())
        return;
    // The exchange yields true on the first call and false from then on, so a unified pane asks
    // for the focus once. A lecture needs its id and the navigation, else nothing is wanted.
    const bool wanted = m_unified ? std::exchange(m_unifiedPending, false)
                                  : m_navigation && !m_lectureId.isEmpty() && m_navigation->takeChatFocus(m_lectureId);
    if (!wanted)
        return;
    QMetaObject::invokeMethod(this,
        async::guarded(chatFieldFocusTag,
            [this] {
                // The pane may have been hidden between queuing and this call.
                if (shown())
                    Q_EMIT focusField();
            }),
        Qt::QueuedConnection);
}

} // namespace tavoni
