/*
 * Copies a file so that its target name changes over only after the new bytes are on disk. The
 * blocking routine fills a private file in a temporary folder, flushes file and folder, then
 * renames the result over the target and flushes the target's folder; that order is what makes the
 * result durable. Each helper reports failure by throwing, so a failed step skips the later ones
 * and unwinding removes the temporary folder. The coroutine runs the same routine on a pool thread
 * and carries its outcome back through a promise.
 */
#include "app/services/audio/audio_file_copy.h"

#include "app/services/audio/audio_storage.h"
#include "platform/paths/private_files.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tavoni::audiofiles {

namespace {

// Bounds the memory used per read: a 2.5 MiB recording goes through in pieces of 1, 1 and 0.5 MiB.
constexpr qint64 chunkBytes = 1024 * 1024;

[[noreturn]] void fail(const QString &what, const QString &reason)
{
    throw AudioStorageError(QStringLiteral("%1: %2").arg(what, reason));
}

/// A rename is durable only once the folder entry itself reaches the disk.
void syncFolder([[maybe_unused]] const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("폴더를 디스크에 기록할 수 없습니다"), qt_error_string(errno));
    const bool synced = ::fsync(fd) == 0;
    // Saved before close(), which may overwrite errno and so hide why the flush failed.
    const int code = errno;
    ::close(fd);
    if (!synced)
        fail(QStringLiteral("폴더를 디스크에 기록할 수 없습니다"), qt_error_string(code));
#endif
}

void syncFile([[maybe_unused]] QFile &file)
{
    // flush() hands Qt's own buffer to the system first, because fsync covers only what the system
    // has already received.
    if (!file.flush())
        fail(QStringLiteral("사본을 기록할 수 없습니다"), file.errorString());
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0)
        fail(QStringLiteral("사본을 디스크에 기록할 수 없습니다"), qt_error_string(errno));
#endif
}

void writeCopy(const QString &source, const QString &copy)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        fail(QStringLiteral("원본을 열 수 없습니다"), input.errorString());
    QString error;
    const std::unique_ptr<QFile> output = paths::createPrivateFile(copy, &error);
    if (!output)
        fail(QStringLiteral("사본을 만들 수 없습니다"), error);
    QByteArray chunk;
    while (!(chunk = input.read(chunkBytes)).isEmpty()) {
        if (output->write(chunk) != chunk.size())
            fail(QStringLiteral("사본을 쓸 수 없습니다"), output->errorString());
    }
    // An empty read means either the end of the file or an error, so the loop's exit alone doesn't
    // prove that the whole source was read.
    if (input.error() != QFileDevice::NoError)
        fail(QStringLiteral("원본을 읽을 수 없습니다"), input.errorString());
    // Must come before close(), since fsync needs the open handle.
    syncFile(*output);
    output->close();
}

void renameOver(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    // QFile::rename refuses an existing target; the older copy must be replaced in one step.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("사본을 제자리로 옮길 수 없습니다"), qt_error_string(errno));
#else
    QFile::remove(to);
    if (!QFile::rename(from, to))
        fail(QStringLiteral("사본을 제자리로 옮길 수 없습니다"), QStringLiteral("rename failed"));
#endif
}

} // namespace

void copyIntoPlace(const QString &source, const QString &target)
{
    // Working beside the target keeps the rename within one file system, which rename() requires.
    const QString folder = QFileInfo(target).absolutePath();
    // Made 0700 with a fresh random name; removed with its content when this scope ends, however it ends.
    QTemporaryDir temporary(QDir(folder).filePath(preserveFolderPrefix + QStringLiteral("XXXXXX")));
    if (!temporary.isValid())
        fail(QStringLiteral("임시 폴더를 만들 수 없습니다"), temporary.errorString());
    const QString copy = temporary.filePath(QStringLiteral("audio"));
    writeCopy(source, copy);
    // The source's size is read afresh here, so a source that grew or shrank during the copy is
    // rejected before the target is touched.
    if (QFileInfo(copy).size() != QFileInfo(source).size())
        throw AudioStorageError(QStringLiteral("원본 사본의 길이가 일치하지 않습니다."));
    syncFolder(temporary.path());
    renameOver(copy, target);
    // The caller may delete the source once this returns, so the new name must be on disk first.
    syncFolder(folder);
}

QCoro::Task<void> copyIntoPlaceOnWorker(QString source, QString target, std::function<void()> beforeCopy)
{
    // The failure crosses back as its message: the error type is rebuilt on the caller's thread.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> done = promise->future();
    promise->start();
    // The paths are captured by value, so the task doesn't rely on the coroutine's frame.
    QThreadPool::globalInstance()->start([promise, source, target, beforeCopy = std::move(beforeCopy)] {
        std::optional<QString> failure;
        try {
            if (beforeCopy)
                beforeCopy();
            copyIntoPlace(source, target);
        } catch (const AudioStorageError &error) {
            failure = error.message();
        } catch (const std::exception &error) {
            failure = QStringLiteral("사본을 만들 수 없습니다: ") + QString::fromUtf8(error.what());
        }
        // Both catch branches fall through to here, so the waiting coroutine gets an answer on
        // failure too; an empty optional means the copy succeeded.
        promise->addResult(failure);
        promise->finish();
    });
    const std::optional<QString> failure = co_await done;
    if (failure)
        throw AudioStorageError(*failure);
}

} // namespace tavoni::audiofiles
