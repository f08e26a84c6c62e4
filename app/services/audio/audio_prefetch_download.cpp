/*
 * Downloads one URL into a private partial file and renames it to the target once the answer
 * proves complete. The coroutine makes the file, starts the request and suspends on
 * Transfer::ended; meanwhile the reply's signals call Transfer::take, which writes the bytes and
 * flags why it stopped. Both sides hold the Transfer through a shared_ptr, so it lives as long as
 * either needs it. After the wait, the flags, the sync, the file size and the announced length
 * together decide between rename and deletion.
 */
#include "app/services/audio/audio_prefetch_download.h"

#include "platform/async/future.h"
#include "platform/async/guard.h"
#include "platform/log/log.h"
#include "platform/paths/private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace tavoni {

namespace {

const QString audioPrefetchDownloadTag = QStringLiteral("[prefetch] ");

void deleteIfThere(const QString &path)
{
    if (QFile::exists(path))
        QFile::remove(path);
}

/// The announced length when the answer announced a usable one.
std::optional<qint64> announcedLength(const QNetworkReply &reply)
{
    // A missing or non-numeric header leaves `read` false; that, zero and negative values all give
    // none, and the caller then has no length to compare with.
    bool read = false;
    const qint64 length = reply.rawHeader("Content-Length").trimmed().toLongLong(&read);
    if (!read || length < 1)
        return std::nullopt;
    return length;
}

/// What the reply's signals leave for the coroutine once the answer ended.
struct Transfer
{
    std::unique_ptr<QFile> part;
    std::function<bool()> keepGoing;
    qint64 maxBytes = 0;
    qint64 taken = 0;
    bool abandoned = false;
    bool writeFailed = false;
    bool tooLarge = false;
    async::Promise<void> ended;

    void take(QNetworkReply &reply)
    {
        if (abandoned || writeFailed || tooLarge)
            return;
        if (!keepGoing()) {
            // Set before `abort`, which emits finished and so leads back into take; the test at
            // the top then returns at once.
            abandoned = true;
            reply.abort();
            return;
        }
        const QByteArray bytes = reply.readAll();
        taken += bytes.size();
        // Checked before the write: with a limit of 1000, 900 bytes taken and 200 arriving make
        // 1100, and the chunk never reaches the file. An unknown length counts as 0 here and
        // passes.
        if (taken > maxBytes || announcedLength(reply).value_or(0) > maxBytes) {
            tooLarge = true;
            reply.abort();
            return;
        }
        if (!bytes.isEmpty() && part->write(bytes) != bytes.size()) {
            writeFailed = true;
            reply.abort();
        }
    }
};

} // namespace

QCoro::Task<std::optional<qint64>> downloadAudioInBackground(
    QNetworkAccessManager &network, QUrl url, QString target, std::function<bool()> keepGoing, qint64 maxBytes)
{
    const QString part = prefetchPartFileOf(target);
    // Asked before anything on disk is touched, so a refusal leaves an existing partial file
    // alone.
    if (!keepGoing())
        co_return std::nullopt;
    // A leftover of an earlier try is replaced: the download always starts from the first byte.
    deleteIfThere(part);
    QString error;
    auto transfer = std::make_shared<Transfer>();
    transfer->part = paths::createPrivateFile(part, &error);
    if (!transfer->part) {
        log::write(audioPrefetchDownloadTag + QStringLiteral("partial file not made: ") + error);
        co_return std::nullopt;
    }
    transfer->keepGoing = std::move(keepGoing);
    transfer->maxBytes = maxBytes;

    QNetworkRequest request(url);
    // Byte counts must be those of the stored file, never of a compressed transfer.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(int(prefetchStallLimit.count()));
    // A QPointer, because the manager owns the reply and may delete it during the wait; it then
    // reads as null.
    QPointer<QNetworkReply> reply = network.get(request);
    QObject::connect(
        reply, &QNetworkReply::readyRead, reply, async::guarded(audioPrefetchDownloadTag, [transfer, reply] {
            if (reply)
                transfer->take(*reply);
        }));
    QObject::connect(
        reply, &QNetworkReply::finished, reply, async::guarded(audioPrefetchDownloadTag, [transfer, reply] {
            // Bytes can still be waiting in the reply when it finishes, so they are taken before
            // the coroutine is woken.
            if (reply)
                transfer->take(*reply);
            transfer->ended.setValue();
        }));
    // A manager that goes away takes its replies along before they finish.
    QObject::connect(reply, &QObject::destroyed, async::guarded(audioPrefetchDownloadTag, [transfer] {
        // The reply is also destroyed after a normal finish, through the deleteLater below;
        // `ended` is set by then and must not be set twice.
        if (!transfer->ended.isFinished()) {
            transfer->abandoned = true;
            transfer->ended.setValue();
        }
    }));
    async::Future<void> ended = transfer->ended.future();
    co_await ended;

    const bool failed = !reply || reply->error() != QNetworkReply::NoError;
    const std::optional<qint64> announced = reply ? announcedLength(*reply) : std::nullopt;
    if (reply)
        reply->deleteLater();
    // Synced before the rename, so the target's name does not come to stand for bytes that are not
    // yet on disk.
    const bool flushed = transfer->part->flush() && ::fsync(transfer->part->handle()) == 0;
    transfer->part->close();
    const qint64 written = QFileInfo(part).size();
    if (transfer->tooLarge)
        log::write(audioPrefetchDownloadTag + QStringLiteral("more than %1 bytes: abandoned").arg(maxBytes));
    // With 5000 bytes announced and 4200 written the file is dropped; with no length announced, a
    // non-empty file is enough. keepGoing is asked last, for a refusal that came after the final
    // chunk.
    const bool complete = !failed && !transfer->abandoned && !transfer->writeFailed && flushed && written > 0
        && (!announced || *announced == written) && transfer->keepGoing();
    if (!complete) {
        if (failed && !transfer->abandoned && !transfer->tooLarge)
            log::write(audioPrefetchDownloadTag + QStringLiteral("download failed (%1 bytes written)").arg(written));
        deleteIfThere(part);
        co_return std::nullopt;
    }
    // On POSIX the rename replaces an existing target in one step, so a reader finds either the
    // old file or the whole new one.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        log::write(audioPrefetchDownloadTag + QStringLiteral("partial file not renamed"));
        deleteIfThere(part);
        co_return std::nullopt;
    }
    co_return written;
}

} // namespace tavoni
