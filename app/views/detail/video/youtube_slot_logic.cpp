/*
 * Pure decisions on the slot's size, folding and seeks: the results depend only on the arguments
 * and fixed sizes, and no state is kept.
 */
#include "app/views/detail/video/youtube_slot_logic.h"

#include <algorithm>

namespace tavoni {

double youtubePhoneSlotWidth(const DetailLayout &layout, bool wideReading)
{
    if (layout.capsReadingWidth() && !wideReading)
        return std::min(layout.bodyWidth, kYoutubeReadableWidth);
    return layout.bodyWidth;
}

bool youtubeNoRoom(DetailShape shape, double viewportHeight)
{
    // The neighbours take 156, so a height of 356 leaves exactly 200 and is enough, while 355 is
    // not.
    return shape == DetailShape::phone && viewportHeight - kYoutubeNeighbourRoom < kYoutubeMinimumRoom;
}

YoutubeFoldReason youtubeFoldReasonOf(DetailShape shape, bool studyShown, bool noRoom, double hidden)
{
    if (shape != DetailShape::phone)
        return YoutubeFoldReason::none;
    if (studyShown)
        return YoutubeFoldReason::studyTab;
    if (noRoom)
        return YoutubeFoldReason::noRoom;
    return hidden > 0 ? YoutubeFoldReason::scroll : YoutubeFoldReason::none;
}

double youtubeStudyFold(double pagerPage)
{
    // Pages up to 3 give 0, page 3.25 gives 0.25, and page 4 or beyond gives 1.
    return std::clamp(pagerPage - 3, 0.0, 1.0);
}

YoutubeSeekDecision youtubeSeekDecisionOf(bool covered, YoutubeFoldReason reason, DetailShape shape)
{
    if (covered)
        return YoutubeSeekDecision::discard;
    switch (reason) {
    case YoutubeFoldReason::studyTab:
    case YoutubeFoldReason::noRoom:
        return YoutubeSeekDecision::discard;
    case YoutubeFoldReason::scroll:
        return YoutubeSeekDecision::runAfterUnfold;
    case YoutubeFoldReason::none:
        break;
    }
    return shape == DetailShape::wideCollapsed ? YoutubeSeekDecision::runAfterUnfold : YoutubeSeekDecision::runNow;
}

std::optional<double> youtubeSnapTarget(double hidden, double slotHeight, double scrollExtent, bool paused)
{
    if (hidden <= 0)
        return std::nullopt;
    // With a slot of 200, 120 hidden and a scroll extent of 90, 10 remains once the visible 80 is
    // gone, so a paused video is hidden fully. An extent of 80 leaves 0 and the slot returns.
    const bool canHold = scrollExtent - (slotHeight - hidden) >= 1;
    if (hidden >= slotHeight && canHold)
        return std::nullopt;
    const bool hideFully = canHold && hidden >= slotHeight / 2 && paused;
    return hideFully ? slotHeight : 0.0;
}

double youtubeVisibleHeight(double slotHeight, double hidden, double forceAmount)
{
    // A slot of 200 with 50 hidden and a force of 0.5 shows 75. The inner max keeps the clamp's
    // upper bound from falling below its lower one, which std::clamp does not allow.
    return std::max(0.0, (slotHeight - std::clamp(hidden, 0.0, std::max(slotHeight, 0.0))) * (1 - forceAmount));
}

} // namespace tavoni
