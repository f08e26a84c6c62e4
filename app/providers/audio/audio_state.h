#pragma once

#include <chrono>

namespace tavoni {

/// What every screen reads of the app's one audio player.
struct AudioState
{
    bool isPlaying = false;
    std::chrono::milliseconds position { 0 };
    /// The last known length; kept while the player reports none.
    std::chrono::milliseconds duration { 0 };
    double speed = 1.0;
    /// A source is loaded and usable.
    bool isLoaded = false;
    /// The last server load was refused because fetching is not allowed on the current connection.
    bool needsWifi = false;
    /// Moves on at every user jump or start; listeners react to each move, not to the value.
    int playEpoch = 0;

    /// The clock the script follows: whole milliseconds as seconds.
    double positionSeconds() const { return double(position.count()) / 1000.0; }

    friend bool operator==(const AudioState &, const AudioState &) = default;
};

} // namespace tavoni
