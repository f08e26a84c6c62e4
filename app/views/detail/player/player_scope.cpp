/*
 * Hands the player's state, and whether a page is in view, from a scope item to the items below it
 * through attached objects. A PlayerScope setter ignores an equal value, else stores it and calls
 * publish(), which renews the scope's inherited value. The attached object passes valueChanged on
 * as changed, and its getters then read the fields from the scope itself, falling back to defaults
 * when there is none. ShownScope works the same way with a single flag.
 */
#include "app/views/detail/player/player_scope.h"

#include "platform/async/guard.h"

#include <QVariantList>
#include <QtQml/qqml.h>

#include <algorithm>

namespace tavoni {

namespace {

const QString playerScopeTag = QStringLiteral("[PlayerScope] ");

} // namespace

// The getters cast scope() with static_cast, so they rely on it being of the type named here by
// its meta object.
PlayerScopeAttached::PlayerScopeAttached(QObject *attachee)
    : InheritedScopeAttached(attachee, PlayerScope::staticMetaObject)
{
    connect(this, &InheritedScopeAttached::valueChanged, this, &PlayerScopeAttached::changed);
}

PlayerStatus PlayerScopeAttached::status() const
{
    const auto *above = static_cast<const PlayerScope *>(scope());
    return above ? above->status() : PlayerStatus {};
}

PlayerScrollControl *PlayerScopeAttached::scrollControl() const
{
    const auto *above = static_cast<const PlayerScope *>(scope());
    return above ? above->scrollControl() : nullptr;
}

bool PlayerScopeAttached::wide() const
{
    const auto *above = static_cast<const PlayerScope *>(scope());
    return above && above->wide();
}

double PlayerScopeAttached::tourReserve() const
{
    const auto *above = static_cast<const PlayerScope *>(scope());
    return above ? above->tourReserve() : 0;
}

double PlayerScopeAttached::reserve() const
{
    // Worked out anew at each read, so it follows the status, the layout and the tour reserve
    // without being stored.
    return inside() ? PlayerScope::reserveOf(status(), wide(), tourReserve()) : 0;
}

PlayerScope::PlayerScope(QQuickItem *parent)
    : InheritedScope(parent)
{
    // Gives the scope a value holding the default fields before any setter has run.
    publish();
}

void PlayerScope::setStatus(const PlayerStatus &status)
{
    async::guard(playerScopeTag, [&] {
        if (status == m_status)
            return;
        // The field must be stored before publish(), which builds the value from the members.
        m_status = status;
        publish();
    });
}

void PlayerScope::setScrollControl(PlayerScrollControl *control)
{
    async::guard(playerScopeTag, [&] {
        if (control == m_control)
            return;
        m_control = control;
        publish();
    });
}

void PlayerScope::setWide(bool wide)
{
    async::guard(playerScopeTag, [&] {
        if (wide == m_wide)
            return;
        m_wide = wide;
        publish();
    });
}

void PlayerScope::setTourReserve(double reserve)
{
    async::guard(playerScopeTag, [&] {
        if (reserve == m_tourReserve)
            return;
        m_tourReserve = reserve;
        publish();
    });
}

void PlayerScope::publish()
{
    // The value only has to differ whenever a field does: readers hear of it through the scope's value.
    setValue(
        QVariantList { QVariant::fromValue(m_status), QVariant::fromValue(m_control.data()), m_wide, m_tourReserve });
    // Serves bindings on the scope's own properties. All four share this signal, so a change of
    // one makes bindings on the others run again too.
    Q_EMIT scopeChanged();
}

double PlayerScope::reserveOf(const PlayerStatus &status, bool wide, double tourReserve)
{
    double phaseReserve = 0;
    switch (status.phase) {
    case PlayerPhase::none:
        break;
    case PlayerPhase::loading:
    case PlayerPhase::failed:
        phaseReserve = 68;
        break;
    case PlayerPhase::ready:
        phaseReserve = wide ? 80 : 128;
        break;
    }
    // The larger of the two wins: a ready phone player with a tour reserve of 100 keeps 128, with
    // 200 it keeps 200, and with no player a reserve of 100 still counts.
    return std::max(phaseReserve, tourReserve);
}

double PlayerScope::reserveOf(QObject *item)
{
    return of(item)->reserve();
}

PlayerScope *PlayerScope::maybeOf(QObject *item)
{
    return static_cast<PlayerScope *>(of(item)->scope());
}

PlayerScopeAttached *PlayerScope::of(QObject *item)
{
    // Passing true creates the attached object if the item has none yet, so C++ code can ask for
    // items whose QML never mentions PlayerScope.
    return qobject_cast<PlayerScopeAttached *>(qmlAttachedPropertiesObject<PlayerScope>(item, true));
}

PlayerScopeAttached *PlayerScope::qmlAttachedProperties(QObject *object)
{
    return new PlayerScopeAttached(object);
}

ShownScopeAttached::ShownScopeAttached(QObject *attachee)
    : InheritedScopeAttached(attachee, ShownScope::staticMetaObject)
{
    connect(this, &InheritedScopeAttached::valueChanged, this, &ShownScopeAttached::changed);
}

bool ShownScopeAttached::shown() const
{
    const auto *above = static_cast<const ShownScope *>(scope());
    // Without a scope the answer is true, so content used outside a pager does not take itself for
    // hidden.
    return !above || above->shown();
}

ShownScope::ShownScope(QQuickItem *parent)
    : InheritedScope(parent)
{
    // Publishes the starting value, true, as setShown() signals only a change from it.
    setValue(m_shown);
}

void ShownScope::setShown(bool shown)
{
    async::guard(playerScopeTag, [&] {
        if (shown == m_shown)
            return;
        // Stored before setValue(), because readers woken by the new value fetch the flag through
        // shown() and would otherwise get the old one.
        m_shown = shown;
        setValue(m_shown);
        Q_EMIT shownChanged();
    });
}

bool ShownScope::of(QObject *item)
{
    // Like PlayerScope::of(), this creates the attached object on demand, then reads the flag
    // once; a caller that needs later changes has to listen to the attached object's changed
    // signal.
    return qobject_cast<ShownScopeAttached *>(qmlAttachedPropertiesObject<ShownScope>(item, true))->shown();
}

ShownScopeAttached *ShownScope::qmlAttachedProperties(QObject *object)
{
    return new ShownScopeAttached(object);
}

} // namespace tavoni
