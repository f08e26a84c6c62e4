#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace tavoni {

/// The playing length of the media file at `path` in seconds, to the millisecond; none for a file that cannot be
/// read as media, has no known length or lasts under a millisecond. Never fails. The file is read on a worker
/// thread; the answer comes back on the caller's thread.
QCoro::Task<std::optional<double>> extractAudioDurationSeconds(QString path);

/// The same reading on the calling thread: for workers and tests. Only regular files are read, as local files,
/// whatever their name looks like.
std::optional<double> probeMediaDurationSeconds(const QString &path);

} // namespace tavoni
