/*
 * Connects one list to the core that acts on its scrolling: m_events watches the list and feeds
 * m_core, while this class tells the core which control to steer and whether the list counts as
 * shown. setTarget rebuilds the connections on a change of list and then pulls the current values
 * through readControl and readActive; the same two run again when the scopes or the list's
 * visibility change.
 */
#include "app/views/detail/player/player_scroll_listener.h"

#include "app/views/detail/player/player_scope.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QtQml/qqml.h>

namespace tavoni {

namespace {

const QString playerScrollListenerTag = QStringLiteral("[PlayerScrollListener] ");

} // namespace

PlayerScrollListener::PlayerScrollListener(QObject *parent)
    : QObject(parent)
{
    m_events.addSink(&m_core);
}

PlayerScrollListener::~PlayerScrollListener()
{
    // m_core is declared after m_events and so destroyed before it; without this step m_events
    // would be left holding a dead sink.
    m_events.removeSink(&m_core);
}

void PlayerScrollListener::use(FrameScheduler &frames)
{
    m_frames = &frames;
    m_core.setFrames(&frames);
}

void PlayerScrollListener::setTarget(QQuickItem *target)
{
    async::guard(playerScrollListenerTag, [&] {
        if (target == m_events.target())
            return;
        // Signals of the previous list would otherwise go on triggering reads for the new one.
        for (const QMetaObject::Connection &connection : m_connections)
            disconnect(connection);
        m_connections.clear();
        m_events.setTarget(target);
        m_core.setItem(target);
        if (target) {
            // A scheduler given through use() wins. Without one m_frames stays null, so each new
            // target looks up the scheduler of its own container.
            if (!m_frames) {
                if (state::Container *run = state::containerServing(target))
                    m_core.setFrames(run->read(frameSchedulerProvider)->get());
            }
            PlayerScopeAttached *player = PlayerScope::of(target);
            auto *shown = qobject_cast<ShownScopeAttached *>(qmlAttachedPropertiesObject<ShownScope>(target, true));
            m_connections.push_back(connect(player, &PlayerScopeAttached::changed, this,
                async::guarded(playerScrollListenerTag, this, &PlayerScrollListener::readControl)));
            m_connections.push_back(connect(shown, &ShownScopeAttached::changed, this,
                async::guarded(playerScrollListenerTag, this, &PlayerScrollListener::readActive)));
            m_connections.push_back(connect(target, &QQuickItem::visibleChanged, this,
                async::guarded(playerScrollListenerTag, this, &PlayerScrollListener::readActive)));
        }
        // Has to follow setItem and setFrames, because the core uses both at once to defer the
        // pill's opening when a new control arrives. With a null target the two reads clear the
        // control and switch the core to inactive.
        readControl();
        readActive();
        Q_EMIT targetChanged();
    });
}

void PlayerScrollListener::readControl()
{
    QQuickItem *list = m_events.target();
    m_core.setControl(list ? PlayerScope::of(list)->scrollControl() : nullptr);
}

void PlayerScrollListener::readActive()
{
    QQuickItem *list = m_events.target();
    const bool active = list && list->isVisible() && ShownScope::of(list);
    if (active == m_core.active())
        return;
    m_core.setActive(active);
    Q_EMIT activeChanged();
}

} // namespace tavoni
