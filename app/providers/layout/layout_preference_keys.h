#pragma once

#include <QString>

namespace tavoni::layout_keys {

// The loader at start-up and the notifiers that store the user's changes must name the same entries.
inline const QString paneWidth = QStringLiteral("detail_pane_width_px");
inline const QString paneCollapsed = QStringLiteral("detail_pane_user_collapsed");
inline const QString playerDock = QStringLiteral("player_dock");

} // namespace tavoni::layout_keys
