#pragma once

#include "app/theme/text_style.h"

// The fixed text styles of the design, all in the app's text font. Every call builds the style anew with the family
// the font database reports for the registered text font, so styles read before the fonts are registered are the
// only ones that carry the fallback.
namespace tavoni::typography {

/// 14 px, 400, line height 1.5, primary text.
TextStyle bodyMedium();
/// 16 px, 400, line height 1.6, primary text.
TextStyle bodyLarge();
/// 18 px, 700, the font's line height, primary text.
TextStyle titleMedium();
/// 16 px, 700, line height 1.35, primary text.
TextStyle cardTitle();

/// App bar, dialog and empty-state titles: 20 px, 700, primary text.
TextStyle title();
/// Button labels and text buttons: 14 px, 600, primary text.
TextStyle label();
/// Tab labels, section headers, field labels, status badges, menu rows: 13 px, 500, colour set by each user.
TextStyle smallLabel();
/// Loading messages and notes under controls: 12 px, 400, line height 1.4, secondary text.
TextStyle caption();
/// Small annotations in chips, pickers and sheets: 10 px, 400, secondary text.
TextStyle micro();

} // namespace tavoni::typography
