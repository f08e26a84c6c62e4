#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

namespace tavoni::crypto {

/// The lower-case hex SHA-256 of `data`.
QString sha256Hex(QByteArrayView data);

/// A file that could not be opened or read to its end while it was hashed.
class FileReadError : public std::runtime_error
{
public:
    explicit FileReadError(const QString &path)
        : std::runtime_error("the file could not be read")
        , m_path(path)
    {
    }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

/// Asked before every block; it stops the hashing by throwing (the caller's own cancellation failure).
using CancelCheck = std::function<void()>;

/// How much of a file is read at a time.
inline constexpr qint64 sha256BlockBytes = 1 << 20;

/// The lower-case hex SHA-256 of the file at `path`, read block by block with one turn of the event loop between
/// blocks, so a large file neither holds the UI nor fills memory. `throwIfCancelled` is asked before each block
/// and once more before the answer. Fails with FileReadError when the file cannot be opened or read. UI thread only.
QCoro::Task<QString> sha256HexOfFile(
    QString path, CancelCheck throwIfCancelled = {}, qint64 blockBytes = sha256BlockBytes);

} // namespace tavoni::crypto
