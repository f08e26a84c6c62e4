#pragma once

#include "app/services/upload/upload_protocol.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tavoni {

/// One chunk's bytes as read from the file, and their SHA-256.
struct UploadChunkBytes
{
    QByteArray bytes;
    QString sha256;
};

/// Reads and hashes the chunks of one file on a worker thread, one ahead of the sender: while a chunk is on the wire
/// the next is read and hashed, so the wire never waits for the disk or the digest. The hash is of the very bytes
/// that are sent, taken before they are sent. The file stays open from the start, so a file renamed or deleted
/// meanwhile is still read to its end. UI thread only; a reader dropped with a read in flight lets that read finish
/// on its own and forgets it.
class UploadChunkReader
{
public:
    /// Opens the file; fails with crypto::FileReadError when it cannot.
    explicit UploadChunkReader(QString path);

    /// Starts reading `span` unless it is the one already being read.
    void readAhead(UploadChunkSpan span);
    /// The bytes of `span`, from the read ahead when it was this span. Fails with crypto::FileReadError when the
    /// file cannot be read there to the span's end.
    QCoro::Task<UploadChunkBytes> take(UploadChunkSpan span);

private:
    struct Source;

    QString m_path;
    std::shared_ptr<Source> m_source;
    std::optional<UploadChunkSpan> m_aheadSpan;
    /// The read's bytes, or nothing when the file could not be read.
    QFuture<std::optional<UploadChunkBytes>> m_ahead;
};

} // namespace tavoni
