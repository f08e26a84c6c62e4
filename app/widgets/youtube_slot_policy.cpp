/*
 * Sizes the video slot: width 320 gives 180, raised to 200.
 */
#include "app/widgets/youtube_slot_policy.h"

#include <algorithm>

namespace tavoni {

QSizeF youtubeViewport(double width)
{
    return { width, std::max(width * 9.0 / 16.0, 200.0) };
}

} // namespace tavoni
