#pragma once

#include <atomic>
#include <string>

namespace tavoni {

/// Writes the first audio track of the video at `videoPath` as AAC-LC, 44,100 Hz mono, 128 kbit/s, in a new ".m4a"
/// at `outputPath` beside it or in the ".extract" folder beside it, starting at time 0. Returns normally on success;
/// throws AudioError with the Korean text of the step that failed, or std::filesystem::filesystem_error when a path
/// could not be examined. A file already at `outputPath` is never touched; a failure after the output was created
/// removes it. `cancel` is read before every packet, so an ending program waits for one packet at most.
void extractAudioTrack(const std::string &videoPath, const std::string &outputPath, const std::atomic<bool> &cancel);

} // namespace tavoni
