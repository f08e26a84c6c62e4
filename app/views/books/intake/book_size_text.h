#pragma once

#include <QString>

#include <cstdint>

namespace tavoni {

/// A file size as the upload sheet shows it: whole kilobytes, rounded up, below 1 MiB; megabytes with one decimal
/// below 10 MB and whole from there ("312 KB", "9.9 MB", "16 MB").
QString bookSizeText(std::int64_t bytes);

} // namespace tavoni
