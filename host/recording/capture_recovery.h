#pragma once

#include "platform/channels/encodable_value.h"

#include <cstdint>
#include <filesystem>

namespace tavoni {

/// What a salvage kept of a capture, and what it left out.
struct CaptureRecovery
{
    /// Bytes of the frames in the salvaged file.
    std::uint64_t validBytes = 0;
    std::uint64_t frames = 0;
    /// frames x 1,024,000 / 44,100.
    std::uint64_t durationMs = 0;
    /// Empty when the capture itself is whole and plays: then it is the recording, and no copy is made.
    std::filesystem::path recoveredPath;
    /// Bytes of the capture that are not in the salvaged file: damage and the frames next to it, frames a decoder
    /// refused, a cut-off last frame. 0 for a capture that was finished normally.
    std::uint64_t leftOutBytes = 0;
    /// About how much audio those bytes held, counted at the salvaged audio's own bytes per millisecond.
    std::uint64_t leftOutMs = 0;
};

/// Reports what of the capture is worth keeping (see scanAdtsFrames). A capture that is whole frames from its first
/// byte to its last and plays is reported as it is, without a copy. Any other capture has the frames worth keeping
/// copied into the salvaged file beside it; the copy is proven to play and reported. A copy that does not play steps
/// back to the part that does (see findPlayableFrames); only a capture with nothing playable is refused. The salvaged
/// file gets its name only once it is complete, on the disk and decodable; a salvaged file that already exists is kept
/// when it holds whole frames of that same copy from one of its frames on (as a copy that stepped back leaves it) and
/// plays, and is never overwritten otherwise. The capture itself is never changed. Failures are plain runtime errors
/// with the user's text, AudioErrors of the decode check, or file-system errors.
CaptureRecovery recoverCapture(const std::filesystem::path &capturePath);

/// Puts a salvage into a snapshot: "recoveryPath" (null without a copy), "validBytes", "durationMs", "durationSeconds",
/// and what was left out, "leftOutBytes" and "leftOutMs". Manifests written before the last two existed simply lack
/// them.
void putRecovery(channels::EncodableMap &snapshot, const CaptureRecovery &recovery);

} // namespace tavoni
