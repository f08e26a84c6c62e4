#pragma once

#include "platform/channels/encodable_value.h"

#include <filesystem>

namespace tavoni {

/// The largest manifest read back: a snapshot is a few hundred bytes, so anything near this is not ours.
inline constexpr std::uintmax_t kLargestManifest = 65'536;

/// Replaces the manifest beside the capture with `snapshot` (compact JSON, UTF-8) so that at every moment the
/// manifest on disk is the previous or the new complete version: the text goes to the pending file, reaches the
/// disk, and is renamed over the manifest. A leftover pending file from a crash is removed first; a pending path
/// that is a symbolic link is left alone and fails the write.
void writeCaptureManifest(const std::filesystem::path &capturePath, const channels::EncodableMap &snapshot);

/// Reads the manifest beside the capture. Refuses a manifest reached through a symbolic link, one larger than
/// 64 KiB, one whose top level is not an object and one with a number beyond the int64 range; a file that is
/// not JSON is an input/output AudioError. Says nothing about which keys are there.
channels::EncodableMap readCaptureManifest(const std::filesystem::path &capturePath);

} // namespace tavoni
