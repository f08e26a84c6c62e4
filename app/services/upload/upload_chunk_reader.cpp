#include "app/services/upload/upload_chunk_reader.h"

#include "platform/crypto/sha256_file.h"

#include <qcoro/qcorofuture.h>

#include <QFile>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace tavoni {

struct UploadChunkReader::Source
{
    /// Reads take turns: the file's position is shared.
    QMutex lock;
    QFile file;
};

namespace {

// On a worker thread: touches nothing of the caller's but the shared source, so a caller that went away meanwhile
// is no concern.
std::optional<UploadChunkBytes> readChunk(QMutex &lock, QFile &file, UploadChunkSpan span)
{
    // A buffer of its own per chunk: the one before may still be held by the request that sends it.
    QByteArray bytes(span.length, Qt::Uninitialized);
    {
        const QMutexLocker locked(&lock);
        if (!file.seek(span.offset) || file.read(bytes.data(), span.length) != span.length)
            return std::nullopt;
    }
    QString sha256 = crypto::sha256Hex(bytes);
    return UploadChunkBytes { std::move(bytes), std::move(sha256) };
}

} // namespace

UploadChunkReader::UploadChunkReader(QString path)
    : m_path(std::move(path))
    , m_source(std::make_shared<Source>())
{
    m_source->file.setFileName(m_path);
    if (!m_source->file.open(QIODevice::ReadOnly))
        throw crypto::FileReadError(m_path);
}

void UploadChunkReader::readAhead(UploadChunkSpan span)
{
    if (m_aheadSpan == span)
        return;
    auto promise = std::make_shared<QPromise<std::optional<UploadChunkBytes>>>();
    m_ahead = promise->future();
    m_aheadSpan = span;
    promise->start();
    QThreadPool::globalInstance()->start([promise, source = m_source, span] {
        promise->addResult(readChunk(source->lock, source->file, span));
        promise->finish();
    });
}

QCoro::Task<UploadChunkBytes> UploadChunkReader::take(UploadChunkSpan span)
{
    readAhead(span);
    const QString path = m_path;
    QFuture<std::optional<UploadChunkBytes>> reading = m_ahead;
    m_aheadSpan.reset();
    m_ahead = {};
    std::optional<UploadChunkBytes> chunk = co_await reading;
    if (!chunk)
        throw crypto::FileReadError(path);
    co_return std::move(*chunk);
}

} // namespace tavoni
