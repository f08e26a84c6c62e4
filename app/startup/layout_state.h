#pragma once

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
    double width = 360;
    bool userCollapsed = false;

    friend bool operator==(const DetailPaneState &, const DetailPaneState &) = default;
};

/// Where the audio player docks.
enum class PlayerDock { left, center, right };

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
    Q_PROPERTY(double width READ width CONSTANT)
    Q_PROPERTY(bool userCollapsed READ userCollapsed CONSTANT)
public:
    explicit DetailPaneInitial(DetailPaneState state = {}, QObject *parent = nullptr)
        : QObject(parent)
        , m_state(state)
    {
    }
    const DetailPaneState &state() const { return m_state; }
    double width() const { return m_state.width; }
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
    QString dockName() const;

private:
    PlayerDock m_dock;
};

/// Defaults unless the start-up's container overrides them with what it loaded.
extern const state::Provider<DetailPaneInitial> detailPaneInitialProvider;
extern const state::Provider<PlayerDockInitial> playerDockInitialProvider;

} // namespace tavoni
