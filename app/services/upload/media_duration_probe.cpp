#include "app/services/upload/media_duration_probe.h"

#include "app/services/installed_service.h"

#include <qcoro/qcorofuture.h>

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLibrary>
#include <QPromise>
#include <QThreadPool>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>

namespace tavoni {

namespace {

// A damaged or endless file must not hold a worker: reading stops after this long.
constexpr std::chrono::seconds probeLimit { 20 };

struct ProbeDeadline
{
    std::chrono::steady_clock::time_point end;
};

int pastDeadline(void *opaque)
{
    return std::chrono::steady_clock::now() > static_cast<ProbeDeadline *>(opaque)->end ? 1 : 0;
}

// The demuxer library is loaded on the first probe rather than linked: linking it would load its whole codec
// stack (and the image libraries behind it) into every process that loads the app, tests included, for a reading
// that only uploads need. The major version is the one the headers describe, so the calls match the library.
struct AvFormat
{
    decltype(&avformat_alloc_context) allocContext = nullptr;
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
    decltype(&av_find_best_stream) findBestStream = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;

    bool isComplete() const
    {
        return allocContext && openInput && findStreamInfo && closeInput && dictSet && dictFree && findBestStream
            && readFrame && packetAlloc && packetUnref && packetFree;
    }
};

// Loaded once for the process, from whichever thread probes first; none when the library is missing.
const AvFormat *avFormat()
{
    static const std::optional<AvFormat> loaded = []() -> std::optional<AvFormat> {
        QLibrary library(QStringLiteral("avformat"), LIBAVFORMAT_VERSION_MAJOR);
        if (!library.load())
            return std::nullopt;
        const auto resolve = [&library](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        };
        AvFormat api;
        resolve(api.allocContext, "avformat_alloc_context");
        resolve(api.openInput, "avformat_open_input");
        resolve(api.findStreamInfo, "avformat_find_stream_info");
        resolve(api.closeInput, "avformat_close_input");
        resolve(api.findBestStream, "av_find_best_stream");
        resolve(api.readFrame, "av_read_frame");
        // The dictionary and packet calls live in the demuxer's own dependencies, which the lookup searches too.
        resolve(api.dictSet, "av_dict_set");
        resolve(api.dictFree, "av_dict_free");
        resolve(api.packetAlloc, "av_packet_alloc");
        resolve(api.packetUnref, "av_packet_unref");
        resolve(api.packetFree, "av_packet_free");
        if (!api.isComplete())
            return std::nullopt;
        return api; // the library stays loaded: QLibrary unloads only on an explicit unload()
    }();
    return loaded ? &*loaded : nullptr;
}

/// The length of the audio stream `audio` as its packets give it, read to the end: the sum of the packets' own
/// durations, in microseconds. None when a packet does not know its duration, or when the file ends in a read error.
std::optional<std::int64_t> demuxedMicroseconds(const AvFormat &av, AVFormatContext *context, int audio)
{
    if (audio < 0)
        return std::nullopt;
    AVPacket *packet = av.packetAlloc();
    if (!packet)
        return std::nullopt;
    std::int64_t ticks = 0;
    bool known = true;
    int read = 0;
    while (known && (read = av.readFrame(context, packet)) >= 0) {
        if (packet->stream_index == audio) {
            known = packet->duration > 0;
            ticks += packet->duration;
        }
        av.packetUnref(packet);
    }
    av.packetFree(&packet);
    if (!known || read != AVERROR_EOF)
        return std::nullopt;
    const AVRational base = context->streams[audio]->time_base;
    if (base.num <= 0 || base.den <= 0)
        return std::nullopt;
    using Wide = __int128;
    return std::int64_t(Wide(ticks) * base.num * AV_TIME_BASE / base.den);
}

/// The open media file at `path`, or null.
AVFormatContext *openMedia(const AvFormat &av, const QString &path, ProbeDeadline &deadline)
{
    AVFormatContext *context = av.allocContext();
    if (!context)
        return nullptr;
    context->interrupt_callback = { &pastDeadline, &deadline };
    AVDictionary *options = nullptr;
    // The name is a local path whatever it looks like: no other protocol (network, concatenation) is ever opened.
    av.dictSet(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    const int opened = av.openInput(&context, url.constData(), nullptr, &options);
    av.dictFree(&options);
    return opened < 0 ? nullptr : context; // a failed open frees the context itself
}

/// The stated length of an open file in microseconds, none when it states none.
std::optional<std::int64_t> statedMicroseconds(const AvFormat &av, AVFormatContext *context, int audio)
{
    if (context->duration == AV_NOPTS_VALUE)
        return std::nullopt;
    // A raw stream without an index (the recorder's ADTS capture, an MP3 without a header) is only guessed at from
    // the bitrate of its first packets, which a quiet start throws off many times over. Its packets, read from the
    // start (those the stream info looked at are kept for the reader), give the real length.
    if (context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return demuxedMicroseconds(av, context, audio);
    return context->duration;
}

} // namespace

MediaReading readMediaFileHere(const QString &path)
{
    // Anything but a regular file (a FIFO, a device) could block the reader forever.
    if (!QFileInfo(path).isFile())
        return {};

    const AvFormat *av = avFormat();
    if (!av)
        return {};

    ProbeDeadline deadline { std::chrono::steady_clock::now() + probeLimit };
    // A reading cut short by the deadline says nothing about what the file is.
    const auto judged
        = [&deadline](MediaReading::Kind kind) { return pastDeadline(&deadline) ? MediaReading::Kind::unread : kind; };
    AVFormatContext *context = openMedia(*av, path, deadline);
    if (!context)
        return { judged(MediaReading::Kind::notMedia), std::nullopt };
    MediaReading reading;
    const bool described = av->findStreamInfo(context, nullptr) >= 0;
    // Only a stream with a channel count and a sample rate is one: a guessing demuxer (an MP3 reader handed random
    // bytes) announces an audio stream of neither.
    const int audio = av->findBestStream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    reading.kind = audio >= 0 ? MediaReading::Kind::media : judged(MediaReading::Kind::notMedia);
    const std::optional<std::int64_t> microseconds = described ? statedMicroseconds(*av, context, audio) : std::nullopt;
    if (microseconds && *microseconds >= 0)
        reading.seconds = double(*microseconds / 1000) / 1000.0;
    av->closeInput(&context);
    return reading;
}

QCoro::Task<MediaReading> readMediaFile(QString path)
{
    auto promise = std::make_shared<QPromise<MediaReading>>();
    QFuture<MediaReading> answer = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(readMediaFileHere(path));
        promise->finish();
    });
    co_return co_await answer;
}

std::optional<double> probeMediaDurationSeconds(const QString &path)
{
    const MediaReading reading = readMediaFileHere(path);
    if (!reading.seconds || *reading.seconds <= 0)
        return std::nullopt;
    return reading.seconds;
}

QCoro::Task<std::optional<double>> extractAudioDurationSeconds(QString path)
{
    QCoro::Task<MediaReading> reading = readMediaFile(std::move(path));
    const MediaReading found = co_await std::move(reading);
    if (!found.seconds || *found.seconds <= 0)
        co_return std::nullopt;
    co_return found.seconds;
}

const state::ServiceProvider<MediaProbe> mediaProbeProvider { QStringLiteral("mediaProbe"), state::Lifetime::KeepAlive,
    requireInstalled<MediaProbe>("the media probe") };

} // namespace tavoni
