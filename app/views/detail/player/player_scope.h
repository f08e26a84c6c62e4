#pragma once

#include "app/providers/audio/player_status.h"
#include "app/views/detail/player/player_scroll_control.h"
#include "app/widgets/inherited_scope.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// What an item reads from the nearest `PlayerScope` above it: the lecture player's status, the shared scroll
/// control, the layout, and the room to keep free at the bottom for the floating player (`reserve`). Outside a
/// scope: no control, phase none, reserve 0.
class PlayerScopeAttached : public tavoni::InheritedScopeAttached
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool inside READ inside NOTIFY changed)
    Q_PROPERTY(tavoni::PlayerStatus status READ status NOTIFY changed)
    Q_PROPERTY(tavoni::PlayerScrollControl *scrollControl READ scrollControl NOTIFY changed)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)
    Q_PROPERTY(double tourReserve READ tourReserve NOTIFY changed)
    Q_PROPERTY(double reserve READ reserve NOTIFY changed)

public:
    explicit PlayerScopeAttached(QObject *attachee);

    bool inside() const { return scope() != nullptr; }
    PlayerStatus status() const;
    PlayerScrollControl *scrollControl() const;
    bool wide() const;
    double tourReserve() const;
    double reserve() const;

Q_SIGNALS:
    /// When the status's phase or failure, the control, `wide` or `tourReserve` differ.
    void changed();
};

/// Placed by the lecture screen around its whole page.
class PlayerScope : public tavoni::InheritedScope
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tavoni::PlayerScopeAttached)
    Q_PROPERTY(tavoni::PlayerStatus status READ status WRITE setStatus NOTIFY scopeChanged)
    Q_PROPERTY(tavoni::PlayerScrollControl *scrollControl READ scrollControl WRITE setScrollControl NOTIFY scopeChanged)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY scopeChanged)
    Q_PROPERTY(double tourReserve READ tourReserve WRITE setTourReserve NOTIFY scopeChanged)

public:
    explicit PlayerScope(QQuickItem *parent = nullptr);

    PlayerStatus status() const { return m_status; }
    void setStatus(const PlayerStatus &status);
    PlayerScrollControl *scrollControl() const { return m_control; }
    void setScrollControl(PlayerScrollControl *control);
    bool wide() const { return m_wide; }
    void setWide(bool wide);
    double tourReserve() const { return m_tourReserve; }
    void setTourReserve(double reserve);

    /// The bottom room a reading list keeps free: 0 for no player, 68 while loading or failed, 80 (wide) or 128
    /// when ready; the tour card's room when that is larger (not the sum).
    static double reserveOf(const PlayerStatus &status, bool wide, double tourReserve);
    /// The reserve under the scope nearest above `item`; 0 outside one.
    static double reserveOf(QObject *item);
    /// The scope nearest above `item`, or null.
    static PlayerScope *maybeOf(QObject *item);

    static PlayerScopeAttached *of(QObject *item);
    static PlayerScopeAttached *qmlAttachedProperties(QObject *object);

Q_SIGNALS:
    void scopeChanged();

private:
    void publish();

    PlayerStatus m_status;
    QPointer<PlayerScrollControl> m_control;
    bool m_wide = false;
    double m_tourReserve = 0;
};

/// What an item reads from the nearest `ShownScope` above it: whether its page of the phone pager is the one in
/// view; true without a scope.
class ShownScopeAttached : public tavoni::InheritedScopeAttached
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    explicit ShownScopeAttached(QObject *attachee);
    bool shown() const;

Q_SIGNALS:
    void changed();
};

/// Put by the phone pager's kept-alive pages around their content.
class ShownScope : public tavoni::InheritedScope
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tavoni::ShownScopeAttached)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    explicit ShownScope(QQuickItem *parent = nullptr);

    bool shown() const { return m_shown; }
    void setShown(bool shown);

    static bool of(QObject *item);
    static ShownScopeAttached *qmlAttachedProperties(QObject *object);

Q_SIGNALS:
    void shownChanged();

private:
    bool m_shown = true;
};

} // namespace tavoni
