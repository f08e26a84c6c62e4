#pragma once

#include <cstdint>
#include <filesystem>

namespace tavoni {

/// Proves that a salvaged capture plays: a decoder must get audio out of it at its start and at `durationMs`
/// minus 150 ms (the start again for anything shorter). Throws an AudioError when the file cannot be opened or
/// read, and a plain runtime error when a position yields no audio.
void verifyRecoveredAudio(const std::filesystem::path &path, std::uint64_t durationMs);

} // namespace tavoni
