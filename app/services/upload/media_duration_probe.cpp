#include "app/services/upload/media_duration_probe.h"

#include <qcoro/qcorofuture.h>

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <chrono>
#include <memory>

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

} // namespace

std::optional<double> probeMediaDurationSeconds(const QString &path)
{
    // Anything but a regular file (a FIFO, a device) could block the reader forever.
    if (!QFileInfo(path).isFile())
        return std::nullopt;

    ProbeDeadline deadline { std::chrono::steady_clock::now() + probeLimit };
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return std::nullopt;
    context->interrupt_callback = { &pastDeadline, &deadline };
    AVDictionary *options = nullptr;
    // The name is a local path whatever it looks like: no other protocol (network, concatenation) is ever opened.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    const int opened = avformat_open_input(&context, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return std::nullopt; // avformat_open_input frees the context on failure

    std::optional<double> seconds;
    if (avformat_find_stream_info(context, nullptr) >= 0 && context->duration != AV_NOPTS_VALUE) {
        const std::int64_t milliseconds = context->duration / 1000; // microseconds, rounded toward zero
        if (milliseconds > 0)
            seconds = double(milliseconds) / 1000.0;
    }
    avformat_close_input(&context);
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
