#include "app/services/upload/media_duration_probe.h"

#include <qcoro/qcorofuture.h>

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLibrary>
#include <QPromise>
#include <QThreadPool>

extern "C" {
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

    bool isComplete() const { return allocContext && openInput && findStreamInfo && closeInput && dictSet && dictFree; }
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
        // The dictionary calls live in the demuxer's own dependency, which the lookup searches too.
        resolve(api.dictSet, "av_dict_set");
        resolve(api.dictFree, "av_dict_free");
        if (!api.isComplete())
            return std::nullopt;
        return api; // the library stays loaded: QLibrary unloads only on an explicit unload()
    }();
    return loaded ? &*loaded : nullptr;
}

} // namespace

std::optional<double> probeMediaDurationSeconds(const QString &path)
{
    // Anything but a regular file (a FIFO, a device) could block the reader forever.
    if (!QFileInfo(path).isFile())
        return std::nullopt;

    const AvFormat *av = avFormat();
    if (!av)
        return std::nullopt;

    ProbeDeadline deadline { std::chrono::steady_clock::now() + probeLimit };
    AVFormatContext *context = av->allocContext();
    if (!context)
        return std::nullopt;
    context->interrupt_callback = { &pastDeadline, &deadline };
    AVDictionary *options = nullptr;
    // The name is a local path whatever it looks like: no other protocol (network, concatenation) is ever opened.
    av->dictSet(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    const int opened = av->openInput(&context, url.constData(), nullptr, &options);
    av->dictFree(&options);
    if (opened < 0)
        return std::nullopt; // a failed open frees the context itself

    std::optional<double> seconds;
    if (av->findStreamInfo(context, nullptr) >= 0 && context->duration != AV_NOPTS_VALUE) {
        const std::int64_t milliseconds = context->duration / 1000; // microseconds, rounded toward zero
        if (milliseconds > 0)
            seconds = double(milliseconds) / 1000.0;
    }
    av->closeInput(&context);
    return seconds;
}

QCoro::Task<std::optional<double>> extractAudioDurationSeconds(QString path)
{
    auto promise = std::make_shared<QPromise<std::optional<double>>>();
    QFuture<std::optional<double>> answer = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(probeMediaDurationSeconds(path));
        promise->finish();
    });
    co_return co_await answer;
}

} // namespace tavoni
