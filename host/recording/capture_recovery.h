#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tavoni {

/// What a salvage kept of a capture.
struct CaptureRecovery
{
    /// Bytes of complete valid frames from the start of the capture; the salvaged file holds exactly these.
    std::uint64_t validBytes = 0;
    std::uint64_t frames = 0;
    /// frames x 1,024,000 / 44,100.
    std::uint64_t durationMs = 0;
    std::filesystem::path recoveredPath;
    /// Where the capture stopped being valid when a damaged header (not just the end of the data) ended the
    /// salvage; the bytes from there on were left out.
    std::optional<std::uint64_t> damagedAt;
};

/// Copies the capture's longest run of valid frames from its start into the salvaged file beside it, proves
/// that the copy plays, and reports it. The salvaged file gets its name only once it is complete, on the disk
/// and decodable; a salvaged file that already exists is kept when it is that same copy and never overwritten
/// when it differs. The capture itself is never changed. Failures are plain runtime errors with the user's text,
/// AudioErrors of the decode check, or file-system errors.
CaptureRecovery recoverCapture(const std::filesystem::path &capturePath);

} // namespace tavoni
