#pragma once

namespace tavoni {

/// The pill row fades out at its right edge while more than half a pixel of it lies beyond the edge, so a row
/// scrolled to its end (give or take rounding) shows its last pill whole.
bool pillRowFadesRight(double contentX, double contentWidth, double viewportWidth);

/// The row's scroll offset that centres a pill at `pillX` (its width `pillWidth`), within the row's scroll range.
double pillRowCentredX(double pillX, double pillWidth, double viewportWidth, double contentWidth);

/// How long bringing the selected pill into view takes, in milliseconds: at once for the first selection a bar
/// shows (it opens already in place) and under reduced motion.
int pillRevealDuration(bool firstReveal, bool reducedMotion);

} // namespace tavoni
