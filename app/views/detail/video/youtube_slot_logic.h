#pragma once

#include "app/views/detail/layout/detail_layout.h"
#include "app/widgets/youtube_slot_policy.h"

#include <optional>

namespace tavoni {

/// The header, the pill bar and the smallest reading room together: what a phone screen needs beside the slot.
inline constexpr double kYoutubeNeighbourRoom = 64 + 44 + 48;
/// The narrowest slot a phone keeps above its reading side.
inline constexpr double kYoutubeMinimumRoom = 200;
/// How wide a readable column lets the video grow on a roomy phone layout.
inline constexpr double kYoutubeReadableWidth = 756;

/// The phone slot's width: the body's, capped to the readable width on a roomy phone layout in the readable mode.
double youtubePhoneSlotWidth(const DetailLayout &layout, bool wideReading);

/// A phone screen too low to keep the slot above its reading side. Wide layouts always have room.
bool youtubeNoRoom(DetailShape shape, double viewportHeight);

/// Why the phone slot is folded, decided at every layout: wide layouts never fold it.
YoutubeFoldReason youtubeFoldReasonOf(DetailShape shape, bool studyShown, bool noRoom, double hidden);

/// How far the pager has gone from the last reading page towards the study pages, 0..1: the slot folds with it.
double youtubeStudyFold(double pagerPage);

/// What a seek that reaches the screen becomes: dropped under another page or while the slot is folded for good,
/// run once the slot is unfolded or the pane opened, else run as soon as the player is fully in view.
YoutubeSeekDecision youtubeSeekDecisionOf(bool covered, YoutubeFoldReason reason, DetailShape shape);

/// Where a scroll's end leaves a partly hidden slot: fully hidden only when the list can still scroll with it
/// gone, at least half is hidden already and the video is paused; else back in view. None: leave it be.
std::optional<double> youtubeSnapTarget(double hidden, double slotHeight, double scrollExtent, bool paused);

/// The height the phone area takes: the slot less what scrolling hid, scaled down while it is forced away.
double youtubeVisibleHeight(double slotHeight, double hidden, double forceAmount);

} // namespace tavoni
