#pragma once

#include <QColor>
#include <QRgb>

// The app's one palette, 0xAARRGGBB. Components use these by value; there is no dark theme.
namespace tavoni::palette {

/// Primary buttons, focused borders, selected tabs, active icons, spinners, text buttons, headings of documents.
inline constexpr QRgb accent = 0xFF10B981;
/// The subheading of reading content.
inline constexpr QRgb deepGreen = 0xFF0D9668;
/// Primary text and icons.
inline constexpr QRgb textPrimary = 0xFF1B1B1B;
/// Secondary text, inactive icons and labels, section headers.
inline constexpr QRgb textSecondary = 0xFF6E6E6E;
/// Hints, disabled text, empty-state icons and messages.
inline constexpr QRgb textHint = 0xFF9E9E9E;
/// Borders, dividers, the sheet's drag handle.
inline constexpr QRgb border = 0xFFE6E6E6;
/// Input fill, disabled button fill, selected segment, hovered menu row.
inline constexpr QRgb inputFill = 0xFFF2F2F2;
/// Secondary button fill, the highest surface container, the empty-state icon disc.
inline constexpr QRgb surfaceMuted = 0xFFF5F5F5;
/// The screen behind everything.
inline constexpr QRgb background = 0xFFFAFAFA;
/// App bar, cards, dialogs, sheets, tab bars, drawers.
inline constexpr QRgb surface = 0xFFFFFFFF;
/// Destructive buttons, error banners, the danger dialog's icon, destructive menu entries.
inline constexpr QRgb danger = 0xFFEF4444;
/// The snack bar's background.
inline constexpr QRgb snackBar = 0xFF1C1C22;
/// Warning status badges.
inline constexpr QRgb warning = 0xFFFFB300;

/// `color` with its alpha set to `opacity` (0..1), rounded to the nearest step as the design tools do.
constexpr QRgb withOpacity(QRgb color, double opacity)
{
    const double clamped = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
    return qRgba(qRed(color), qGreen(color), qBlue(color), int(clamped * 255 + 0.5));
}

/// The soft border of cards and quiet fields: the border colour at half opacity.
inline constexpr QRgb softBorder = withOpacity(border, 0.5);
/// The card's shadow: black at 3 %.
inline constexpr QRgb cardShadow = withOpacity(0xFF000000, 0.03);
/// Behind a dialog: black at 45 %.
inline constexpr QRgb dialogBarrier = 0x73000000;
/// Behind a drawer that blocks the page.
inline constexpr QRgb blockingDrawerBarrier = 0x40000000;
/// Behind a drawer that keeps the page usable.
inline constexpr QRgb companionDrawerBarrier = 0x1F000000;

inline QColor color(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

} // namespace tavoni::palette
