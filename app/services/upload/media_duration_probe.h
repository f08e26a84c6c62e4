#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace tavoni {

/// What reading a file as media found.
struct MediaReading
{
    enum class Kind {
        /// The demuxer reads sound from it.
        media,
        /// The demuxer cannot open it, or it holds no sound the demuxer can read.
        notMedia,
        /// Nothing was learnt: this machine has no demuxer, the path is no regular file, or reading ran out of time.
        unread,
    };

    Kind kind = Kind::unread;
    /// The playing length in seconds, rounded down to the millisecond (0 for less); none when the file does not
    /// tell it.
    std::optional<double> seconds;
};

/// Reads the file at `path` as media on a worker thread; the answer comes back on the caller's thread. Only
/// regular files are read, as local files, whatever their name looks like. Never fails.
QCoro::Task<MediaReading> readMediaFile(QString path);

/// The same reading on the calling thread: for workers and tests.
MediaReading readMediaFileHere(const QString &path);

/// The playing length of the media file at `path` in seconds, to the millisecond; none for a file that cannot be
/// read as media, has no known length or lasts under a millisecond. Never fails. Read on a worker thread.
QCoro::Task<std::optional<double>> extractAudioDurationSeconds(QString path);

/// The same length read on the calling thread.
std::optional<double> probeMediaDurationSeconds(const QString &path);

/// Reads files as media for the flows that take them in, so tests can answer as a machine without a demuxer would.
class MediaProbe
{
public:
    virtual ~MediaProbe() = default;
    virtual QCoro::Task<MediaReading> read(QString path) = 0;
};

/// The probe over the demuxer library, loaded when it first reads.
class DemuxerMediaProbe final : public MediaProbe
{
public:
    QCoro::Task<MediaReading> read(QString path) override { return readMediaFile(std::move(path)); }
};

/// The run's media probe; the composition root installs it.
extern const state::ServiceProvider<MediaProbe> mediaProbeProvider;

} // namespace tavoni
