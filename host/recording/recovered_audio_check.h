#pragma once

#include <cstdint>
#include <filesystem>

namespace tavoni {

/// Proves that a salvaged capture plays: a decoder must get audio out of it at its start, and must take every
/// frame from `durationMs` minus 150 ms to its end (from the start for anything shorter), so a salvage never ends
/// in frames a player stumbles over. Throws an AudioError when the file cannot be opened or read or a frame is
/// refused, and a plain runtime error when a position yields no audio.
void verifyRecoveredAudio(const std::filesystem::path &path, std::uint64_t durationMs);

/// The part of a salvage that passes verifyRecoveredAudio on its own, in bytes and frames of the salvage.
struct PlayableFrames
{
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    std::uint64_t frames = 0;
};

/// Decodes the whole salvage as a player would and picks what a failed verifyRecoveredAudio steps back to: from
/// the first frame the decoder takes, the longest run whose end passes the check. No frames when the decoder
/// takes none. Throws as verifyRecoveredAudio when the file cannot be opened or read.
PlayableFrames findPlayableFrames(const std::filesystem::path &path);

} // namespace tavoni
