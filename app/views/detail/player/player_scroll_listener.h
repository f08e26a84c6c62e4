#pragma once

#include "app/views/detail/player/player_scroll_listener_core.h"
#include "app/widgets/list_scroll_events.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavoni {

class FrameScheduler;

/// Wraps one reading list: its scrolling folds the player pill and moves the phone video slot through the scroll
/// control of the nearest `PlayerScope`. It reads the list's scopes, never the other way round, and stops nothing.
class PlayerScrollListener : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The reading list (a Flickable or ListView).
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    /// The list is visible and shown in its pager.
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit PlayerScrollListener(QObject *parent = nullptr);
    ~PlayerScrollListener() override;

    QQuickItem *target() const { return m_events.target(); }
    void setTarget(QQuickItem *target);
    bool active() const { return m_core.active(); }

    /// Frames from `frames` instead of the run's (tests).
    void use(FrameScheduler &frames);
    const PlayerScrollListenerCore &core() const { return m_core; }

Q_SIGNALS:
    void targetChanged();
    void activeChanged();

private:
    void readControl();
    void readActive();

    ListScrollEvents m_events;
    PlayerScrollListenerCore m_core { m_events };
    FrameScheduler *m_frames = nullptr;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace tavoni
