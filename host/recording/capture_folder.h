#pragma once

#include "platform/channels/encodable_value.h"

#include <filesystem>

namespace tavoni {

// A recording lives in one folder of the data root that the app's media asset store made for it:
// <root>/audio_assets/<asset id>/capture.aac, with the files below beside it, named by appending to the whole
// capture path (the app derives the same names when it takes the recording over or deletes it).

/// The manifest: the session's latest snapshot.
std::filesystem::path manifestPathOf(const std::filesystem::path &capturePath);
/// The manifest while it is being written.
std::filesystem::path pendingManifestPathOf(const std::filesystem::path &capturePath);
/// The salvaged copy of the capture's valid frames.
std::filesystem::path recoveredPathOf(const std::filesystem::path &capturePath);
/// The salvaged copy while it is being written.
std::filesystem::path recoveredPartPathOf(const std::filesystem::path &capturePath);

/// The data root (the user's Documents folder unless overridden), created when missing, with links and relative
/// steps resolved. A failure to create it is an AudioError.
std::filesystem::path recordingRootFolder();

/// Checks a channel call's "assetId", "sessionId", "ownerUserId" (1 to 128 of A-Z a-z 0-9 - _) and "filePath"
/// (absolute, and both as written and as resolved on disk exactly <root>/audio_assets/<assetId>/capture.aac) and
/// returns that expected path, never the caller's spelling. Anything else is refused, above all a path that
/// reaches the folder through a symbolic link, so the recorder writes nowhere but the asset's own folder.
std::filesystem::path resolveCapturePath(const channels::EncodableValue &arguments);

/// The capture's place relative to the data root, as the app stores it: {"root": "documents",
/// "relativePath": "audio_assets/<assetId>/capture.aac"}.
channels::EncodableMap makeSourceLocation(const std::filesystem::path &capturePath);

} // namespace tavoni
