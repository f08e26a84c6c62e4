/*
 * Checks how the detail pane's width and collapsed flag and the player's dock are restored from
 * preferences, including values that are missing, out of range or of the wrong type. Each case
 * fills an in-memory store and loads from it once. The pane cases also look at what the store
 * holds afterwards, because loading turns an older split fraction into a stored width.
 */
#include "app/providers/layout/layout_state.h"
#include "tests/doubles/memory_preferences.h"

#include "tests/support/qt_printers.h"
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavoni {
namespace {

using prefs::PrefValue;

const QString widthKey = QStringLiteral("detail_pane_width_px");
const QString collapsedKey = QStringLiteral("detail_pane_user_collapsed");
const QString fractionKey = QStringLiteral("detail_split_left_fraction");

struct PaneCase
{
    const char *name;
    QMap<QString, PrefValue> stored;
    std::optional<double> availableWidth;
    // Width in pixels, then whether the pane is collapsed.
    DetailPaneState expected;
    /// The width stored afterwards; none when nothing is stored.
    std::optional<double> storedWidth;
};

TEST(DetailPaneLoad, ReadsTheStoredPaneAndTurnsAnOlderSplitFractionIntoAWidthOnce)
{
    // A fraction is multiplied by the available width and held within 300 to 560: 0.25 of 1600 is
    // 400, 0.1 gives 160 and becomes 300, 0.5 gives 800 and becomes 560. With no usable window
    // width or fraction, 360 is returned and stored. A plain stored width is clamped in the result
    // only: 120 loads as 300 and stays 120 in the store.
    const PaneCase cases[] = {
        { "nothing stored", {}, 1200.0, { 360, false }, std::nullopt },
        { "stored width and collapse", { { widthKey, PrefValue(420.0) }, { collapsedKey, PrefValue(true) } }, 1200.0,
            { 420, true }, 420.0 },
        { "whole-number width", { { widthKey, PrefValue(qint64(480)) } }, std::nullopt, { 480, false }, std::nullopt },
        { "too narrow", { { widthKey, PrefValue(120.0) } }, 1200.0, { 300, false }, 120.0 },
        { "too wide", { { widthKey, PrefValue(900.0) } }, 1200.0, { 560, false }, 900.0 },
        { "not a number", { { widthKey, PrefValue(std::numeric_limits<double>::quiet_NaN()) } }, 1200.0, { 360, false },
            std::nullopt },
        { "fraction of the window", { { fractionKey, PrefValue(0.25) } }, 1600.0, { 400, false }, 400.0 },
        { "fraction clamped", { { fractionKey, PrefValue(0.1) } }, 1600.0, { 300, false }, 300.0 },
        { "fraction of a wide window", { { fractionKey, PrefValue(0.5) } }, 1600.0, { 560, false }, 560.0 },
        { "fraction without a window", { { fractionKey, PrefValue(0.25) } }, std::nullopt, { 360, false }, 360.0 },
        { "fraction of no width", { { fractionKey, PrefValue(0.25) } }, 0.0, { 360, false }, 360.0 },
        { "fraction of one", { { fractionKey, PrefValue(1.0) } }, 1600.0, { 360, false }, 360.0 },
        { "fraction of the wrong type", { { fractionKey, PrefValue(QStringLiteral("0.25")) } }, 1600.0, { 360, false },
            360.0 },
        { "stored width wins over a fraction", { { widthKey, PrefValue(500.0) }, { fractionKey, PrefValue(0.25) } },
            1600.0, { 500, false }, 500.0 },
    };
    for (const PaneCase &c : cases) {
        SCOPED_TRACE(c.name);
        prefs::MemoryPreferences preferences(c.stored);

        EXPECT_EQ(loadDetailPaneState(preferences, c.availableWidth), c.expected);

        // The fraction must be gone whether it was converted, unusable or overruled by a stored
        // width; otherwise a later load could convert it again.
        EXPECT_FALSE(preferences.contains(fractionKey));
        const std::optional<double> stored = preferences.getDouble(widthKey);
        // NaN never equals itself, so the case that stores it needs isnan instead of a comparison.
        if (c.storedWidth) {
            EXPECT_EQ(stored, c.storedWidth);
        } else if (stored) {
            EXPECT_TRUE(std::isnan(*stored));
        }
    }
}

TEST(PlayerDockLoad, ReadsTheStoredDockAndFallsBackToTheCentre)
{
    // An unknown name or a value that is not a string gives the same result as nothing stored.
    const std::pair<std::optional<PrefValue>, PlayerDock> cases[] = {
        { std::nullopt, PlayerDock::center },
        { PrefValue(QStringLiteral("left")), PlayerDock::left },
        { PrefValue(QStringLiteral("right")), PlayerDock::right },
        { PrefValue(QStringLiteral("center")), PlayerDock::center },
        { PrefValue(QStringLiteral("top")), PlayerDock::center },
        { PrefValue(qint64(1)), PlayerDock::center },
    };
    for (const auto &[stored, expected] : cases) {
        prefs::MemoryPreferences preferences;
        if (stored)
            preferences.setValue(QStringLiteral("player_dock"), *stored);
        EXPECT_EQ(loadPlayerDock(preferences), expected);
    }
}

} // namespace
} // namespace tavoni
