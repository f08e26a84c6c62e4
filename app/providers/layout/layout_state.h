#pragma once

#include "platform/state/overrides.h"
#include "platform/state/provider.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace prefs {
class Preferences;
}

/// The detail screen's side pane as the user left it.
struct DetailPaneState
{
    /// Logical pixels.
    double widthPx = 360;
    bool userCollapsed = false;

    friend bool operator==(const DetailPaneState &, const DetailPaneState &) = default;
};

/// Keeps a pane width within what the layout allows (300..560 logical pixels).
double clampPaneWidth(double widthPx);

/// Where the audio player docks.
enum class PlayerDock { left, center, right };

/// The name a dock is stored and shown by: "left", "center" or "right".
QString playerDockName(PlayerDock dock);

/// Reads the pane's width ("detail_pane_width_px", default 360, kept within 300..560) and collapse
/// ("detail_pane_user_collapsed"). A split fraction that an older build stored is removed on the way; when no
/// width was stored it becomes the fraction of `availableWidth` (logical pixels) and is stored. Never fails.
DetailPaneState loadDetailPaneState(prefs::Preferences &preferences, std::optional<double> availableWidth);

/// The dock stored as "player_dock"; anything missing or unknown is center.
PlayerDock loadPlayerDock(const prefs::Preferences &preferences);

/// The detail pane state loaded at start-up, read by the screens that lay the pane out.
class DetailPaneInitial : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(double widthPx READ widthPx CONSTANT)
    Q_PROPERTY(bool userCollapsed READ userCollapsed CONSTANT)
public:
    explicit DetailPaneInitial(DetailPaneState state = {}, QObject *parent = nullptr)
        : QObject(parent)
        , m_state(state)
    {
    }
    const DetailPaneState &state() const { return m_state; }
    double widthPx() const { return m_state.widthPx; }
    bool userCollapsed() const { return m_state.userCollapsed; }

private:
    DetailPaneState m_state;
};

/// The player dock loaded at start-up.
class PlayerDockInitial : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    /// "left", "center" or "right".
    Q_PROPERTY(QString dock READ dockName CONSTANT)
public:
    explicit PlayerDockInitial(PlayerDock dock = PlayerDock::center, QObject *parent = nullptr)
        : QObject(parent)
        , m_dock(dock)
    {
    }
    PlayerDock dock() const { return m_dock; }
    QString dockName() const { return playerDockName(m_dock); }

private:
    PlayerDock m_dock;
};

/// Defaults unless the start-up's container overrides them with what it loaded.
extern const state::Provider<DetailPaneInitial> detailPaneInitialProvider;
extern const state::Provider<PlayerDockInitial> playerDockInitialProvider;

/// Loads the pane and the dock before the container exists, so the first frame of a detail screen already has
/// them, and lets the run's pane and dock notifiers store their changes in `preferences`. `availableWidth` is the
/// first window's logical width, when there is a window.
state::Overrides &withLoadedLayout(
    state::Overrides &overrides, prefs::Preferences &preferences, std::optional<double> availableWidth);

} // namespace tavoni
