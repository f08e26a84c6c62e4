#pragma once

#include <QSizeF>

namespace tavoni {

/// Why the phone's video slot is folded away, from weakest to strongest. `studyTab` and `noRoom` fold it for good
/// (seeks are dropped); `scroll` only until the slot is unfolded again.
enum class YoutubeFoldReason { none, scroll, studyTab, noRoom };

/// What becomes of a seek that arrives while the slot may not be able to play it.
enum class YoutubeSeekDecision { runNow, runAfterUnfold, discard };

/// The video slot for a given width: the width, and 16:9 of it but never lower than 200, so that the player's
/// controls stay usable in a narrow window.
QSizeF youtubeViewport(double width);

} // namespace tavoni
