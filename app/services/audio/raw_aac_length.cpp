#include "app/services/audio/raw_aac_length.h"

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <array>
#include <cstdint>

namespace tavoni {

namespace {

constexpr qsizetype kHeaderSize = 7;
constexpr qint64 kBlockSize = 1 << 20;
constexpr std::array<int, 13> kSampleRates { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000,
    11025, 8000, 7350 };

struct FrameHeader
{
    qsizetype length = 0;
    int sampleRate = 0;
    int samples = 0;
};

/// The header at `at`, when one is there: the sync word, MPEG layer 0, a known sampling rate and a length that
/// covers at least the header.
std::optional<FrameHeader> headerAt(const std::uint8_t *at)
{
    if (at[0] != 0xFF || (at[1] & 0xF6) != 0xF0)
        return std::nullopt;
    const int rateIndex = (at[2] >> 2) & 0x0F;
    if (rateIndex >= int(kSampleRates.size()))
        return std::nullopt;
    const qsizetype length = (qsizetype(at[3] & 0x03) << 11) | (qsizetype(at[4]) << 3) | (at[5] >> 5);
    if (length < kHeaderSize)
        return std::nullopt;
    return FrameHeader { length, kSampleRates[std::size_t(rateIndex)], 1024 * ((at[6] & 0x03) + 1) };
}

} // namespace

std::optional<std::chrono::milliseconds> rawAacLengthHere(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    QByteArray block;
    qint64 blockStart = 0;
    qint64 offset = 0;
    double seconds = 0;
    bool any = false;
    while (offset + kHeaderSize <= size) {
        // Only the header is read from the block; the frame's body is skipped by its length.
        if (offset < blockStart || offset + kHeaderSize > blockStart + block.size()) {
            if (!file.seek(offset))
                return std::nullopt;
            block = file.read(kBlockSize);
            blockStart = offset;
            if (block.size() < kHeaderSize)
                return std::nullopt;
        }
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(block.constData()) + (offset - blockStart);
        const std::optional<FrameHeader> header = headerAt(bytes);
        // A frame cut off by the end of the file was never finished.
        if (!header || offset + header->length > size)
            break;
        seconds += double(header->samples) / double(header->sampleRate);
        offset += header->length;
        any = true;
    }
    if (!any)
        return std::nullopt;
    return std::chrono::milliseconds(qint64(seconds * 1000.0));
}

QCoro::Task<std::optional<std::chrono::milliseconds>> rawAacLength(QString path)
{
    auto promise = std::make_shared<QPromise<std::optional<std::chrono::milliseconds>>>();
    QFuture<std::optional<std::chrono::milliseconds>> answer = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(rawAacLengthHere(path));
        promise->finish();
    });
    co_return co_await answer;
}

} // namespace tavoni
