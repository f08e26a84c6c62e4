/*
 * Reads the saved pane and dock from the preferences and hands them to the state container.
 * `withLoadedLayout` loads both once and captures the values in the overrides of the two initial
 * providers. The overrides of the two notifiers start from those and also receive the preferences,
 * so later changes are stored. Without the overrides the initial providers give plain defaults.
 * Loading can also write, since an old split fraction is removed and may be turned into a width.
 */
#include "app/providers/layout/layout_state.h"

#include "app/providers/layout/layout_preference_keys.h"
#include "app/providers/layout/pane_notifiers.h"

#include "platform/prefs/preferences.h"
#include "platform/state/ref.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace tavoni {

namespace {

const QString legacyFractionKey = QStringLiteral("detail_split_left_fraction");

constexpr double defaultWidth = 360;
constexpr double minWidth = 300;
constexpr double maxWidth = 560;

// A width may have been stored as a whole or a fractional number.
std::optional<double> numberAt(const prefs::Preferences &preferences, const QString &key)
{
    if (const auto real = preferences.getDouble(key))
        return *real;
    if (const auto whole = preferences.getInt(key))
        return double(*whole);
    return std::nullopt;
}

DetailPaneState load(prefs::Preferences &preferences, std::optional<double> availableWidth)
{
    std::optional<double> width = numberAt(preferences, layout_keys::paneWidth);
    if (preferences.contains(legacyFractionKey)) {
        const std::optional<double> fraction = numberAt(preferences, legacyFractionKey);
        // Removed even when it is unusable or a width is already stored, so it has to be read
        // first.
        preferences.remove(legacyFractionKey);
        if (!width) {
            // With 0.4 of a 1000 pixel window the width is 400; with 0.4 of 600 it is 240, raised
            // to 300. A missing window width, a NaN fraction or one not strictly between 0 and 1
            // gives 360.
            const bool usable = fraction && *fraction > 0 && *fraction < 1 && availableWidth && *availableWidth > 0;
            // Stored within the bounds: a fraction of a wide window is no width the pane may ever take.
            width = usable ? clampPaneWidth(*fraction * *availableWidth) : defaultWidth;
            preferences.setDouble(layout_keys::paneWidth, *width);
        }
    }
    // NaN would pass the clamp untouched and lay the pane out at no width at all.
    const double stored = width && !std::isnan(*width) ? *width : defaultWidth;
    // The clamp runs on every load, so a stored 900 comes back as 560 while the entry itself is
    // not rewritten.
    return { clampPaneWidth(stored), preferences.getBool(layout_keys::paneCollapsed).value_or(false) };
}

} // namespace

double clampPaneWidth(double widthPx)
{
    return std::clamp(widthPx, minWidth, maxWidth);
}

DetailPaneState loadDetailPaneState(prefs::Preferences &preferences, std::optional<double> availableWidth)
{
    try {
        return load(preferences, availableWidth);
    } catch (const std::exception &) {
        // The default state, 360 and not collapsed. A removal or write made before the exception
        // is not undone.
        return {};
    }
}

PlayerDock loadPlayerDock(const prefs::Preferences &preferences)
{
    const QString stored = preferences.getString(layout_keys::playerDock).value_or(QString());
    if (stored == QLatin1String("left"))
        return PlayerDock::left;
    if (stored == QLatin1String("right"))
        return PlayerDock::right;
    return PlayerDock::center;
}

QString playerDockName(PlayerDock dock)
{
    // The center case leaves the switch and shares the last return, so a value outside the enum
    // also gets a name.
    switch (dock) {
    case PlayerDock::left:
        return QStringLiteral("left");
    case PlayerDock::right:
        return QStringLiteral("right");
    case PlayerDock::center:
        break;
    }
    return QStringLiteral("center");
}

const state::Provider<DetailPaneInitial> detailPaneInitialProvider { QStringLiteral("detailPaneInitial"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new DetailPaneInitial(); } };

const state::Provider<PlayerDockInitial> playerDockInitialProvider { QStringLiteral("playerDockInitial"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new PlayerDockInitial(); } };

state::Overrides &withLoadedLayout(
    state::Overrides &overrides, prefs::Preferences &preferences, std::optional<double> availableWidth)
{
    const DetailPaneState pane = loadDetailPaneState(preferences, availableWidth);
    const PlayerDock dock = loadPlayerDock(preferences);
    // The notifiers keep this pointer for their writes, so the preferences must outlive them.
    prefs::Preferences *stored = &preferences;
    return overrides.install(detailPaneInitialProvider, [pane](state::Ref &) { return new DetailPaneInitial(pane); })
        .install(playerDockInitialProvider, [dock](state::Ref &) { return new PlayerDockInitial(dock); })
        .install(detailPaneProvider,
            [stored](state::Ref &ref) {
                return new DetailPaneNotifier(ref.watch(detailPaneInitialProvider)->state(), stored);
            })
        .install(playerDockProvider, [stored](state::Ref &ref) {
            return new PlayerDockNotifier(ref.watch(playerDockInitialProvider)->dock(), stored);
        });
}

} // namespace tavoni
