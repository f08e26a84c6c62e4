#pragma once

#include "app/providers/audio/player_status.h"
#include "app/providers/layout/layout_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace pill_mode {
Q_NAMESPACE
QML_NAMED_ELEMENT(PillMode)
/// How the ready player lays out its controls: one row (wide), a two-row panel (phone), or play and times (mini).
enum class PillMode {
    wide,
    phone,
    mini,
    // QML reads only keys that start upper-case.
    Wide = wide,
    Phone = phone,
    Mini = mini
};
Q_ENUM_NS(PillMode)
} // namespace pill_mode

using pill_mode::PillMode;

/// The decisions of the floating player and the player bar, kept apart from their drawing so they can be checked
/// without a window. QML reaches them as `PlayerPillLogic.…`.
class PlayerPillLogic : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    /// Below this many pixels of sideways travel a press on the pill stays a press.
    static constexpr double dragThreshold = 18;
    /// Past this the drop docks to a side.
    static constexpr double snapThreshold = 0.5;
    /// A position change larger than this (ms) is a jump the thumb glides over; smaller ones are playback.
    static constexpr double glideJumpMs = 2000;
    /// The margin at each side of the overlay.
    static constexpr double sideMargin = 16;

    explicit PlayerPillLogic(QObject *parent = nullptr);

    /// Mini only while the ready player is folded by scrolling and the seek bar is not held.
    Q_INVOKABLE static tavoni::PillMode mode(bool ready, bool collapsed, bool scrubbing, bool wide);
    /// The full phone panel (ready, phone layout, not mini) fills the width with rounded corners; everything else
    /// is a pill sized to its content.
    Q_INVOKABLE static bool fullPanel(bool wide, bool ready, bool mini);
    Q_INVOKABLE static double cornerRadius(bool fullPanel) { return fullPanel ? 22 : 999; }

    /// "mm:ss" with minutes not wrapped into hours ("75:03"); a negative time reads "00:00".
    Q_INVOKABLE static QString fmt(double milliseconds);
    /// The next of the cycle 0.8 … 2.0; after 2.0, and for any speed off the cycle, 0.8.
    Q_INVOKABLE static double nextSpeed(double speed);
    /// "1.2x".
    Q_INVOKABLE static QString speedText(double speed);
    /// What a screen reader says of the speed selector.
    Q_INVOKABLE static QString speedLabel(double speed);

    /// −1, 0 or 1 for a dock at the left, the centre or the right.
    static double alignmentOf(PlayerDock dock);
    /// The dock a drop at `alignment` lands in.
    static PlayerDock snapDock(double alignment);
    /// The room the pill can travel across: the overlay's width without its margins and the pill itself.
    static double travelRoom(double availableWidth, double pillWidth);
    /// Where the pill stands after a sideways move of `dx` from `startAlignment`, clamped to the ends; none when
    /// there is no room to travel.
    static std::optional<double> dragAlignment(double startAlignment, double dx, double room);

    /// The note editor's bar: never loading, and ready whenever any audio is loaded.
    Q_INVOKABLE static tavoni::PlayerStatus barStatus(bool needsWifi, bool offline, bool loaded);
    /// The icon before a failure's words: none for a generic failure.
    Q_INVOKABLE static QString failureIcon(const tavoni::PlayerStatus &status);

    /// The thumb glides instead of jumping when the position leaps by more than `glideJumpMs` while the bar is not
    /// held.
    Q_INVOKABLE static bool glides(double previousMs, double nextMs, bool dragging);
};

} // namespace tavoni
