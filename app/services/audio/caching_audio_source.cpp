/*
 * Downloads audio from a signed link into a cache file while readers can already use the bytes
 * that have arrived. CachingAudioSource drives the request through Qt signals and publishes its
 * state into a shared, mutex-guarded CacheProgress, where readers wait and open the file. start
 * makes the partial file, onHead checks the answer and stores its type, onBytes appends, and
 * onFinished verifies, syncs and renames. Failures and cancel end in fail, which removes only
 * files this source still owns. Either outcome sets m_completion once.
 */
#include "app/services/audio/caching_audio_source.h"

#include "platform/async/guard.h"
#include "platform/log/log.h"
#include "platform/paths/private_files.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavoni {

namespace {

const QString cachingAudioSourceTag = QStringLiteral("[CachingAudioSource] ");

} // namespace

CacheProgress::CacheProgress(QUrl signedUrl)
    : m_signedUrl(std::move(signedUrl))
{
}

CacheProgress::Snapshot CacheProgress::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot;
}

// Gives up after `slice` even when `ready` is still false, so the caller must test the returned
// snapshot and wait again if needed. A final phase ends the wait too, as no more bytes will come.
// `ready` runs with the mutex held and must not call back into this object.
CacheProgress::Snapshot CacheProgress::waitFor(
    const std::function<bool(const Snapshot &)> &ready, std::chrono::milliseconds slice) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, slice, [&] { return ready(m_snapshot) || m_snapshot.isFinal(); });
    return m_snapshot;
}

// The caller owns the descriptor and must close it; -1 means that no file is named yet or that the
// open failed. An open descriptor follows the file through a rename, so a reader that began on the
// partial file can go on after completion.
int CacheProgress::openForReading() const
{
    // Under the lock, so the rename to the cache file cannot slip between reading the name and opening it.
    std::lock_guard lock(m_mutex);
    if (m_snapshot.file.isEmpty())
        return -1;
    return ::open(QFile::encodeName(m_snapshot.file).constData(), O_RDONLY | O_CLOEXEC);
}

// `change` runs with the mutex held, so it must be short and must not call back into this object.
// Waiters are woken after the lock is released, so they need not block on it again.
void CacheProgress::update(const std::function<void(Snapshot &)> &change)
{
    {
        std::lock_guard lock(m_mutex);
        change(m_snapshot);
    }
    m_changed.notify_all();
}

// Renames and publishes the new name under one lock, the counterpart of openForReading. When the
// rename fails the snapshot stays as it was, and the caller has to fail the download.
bool CacheProgress::completeAs(const QString &cacheFile)
{
    {
        std::lock_guard lock(m_mutex);
        if (std::rename(QFile::encodeName(m_snapshot.file).constData(), QFile::encodeName(cacheFile).constData()) != 0)
            return false;
        m_snapshot.file = cacheFile;
        m_snapshot.phase = Phase::Complete;
    }
    m_changed.notify_all();
    return true;
}

namespace {

/// The link's host alone: the rest of a signed link is a credential.
QString hostOf(const QUrl &url)
{
    return url.host().isEmpty() ? QStringLiteral("?") : url.host();
}

// Uses lstat, so a symbolic link under the name is identified as itself and not as the file it
// points to. A missing file gives an empty identity.
FileIdentity identityOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { quint64(info.st_dev), quint64(info.st_ino) };
}

FileIdentity identityOf(int fd)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return {};
    return { quint64(info.st_dev), quint64(info.st_ino) };
}

} // namespace

CachingAudioSource::CachingAudioSource(QUrl signedUrl, QString cacheFile, QObject *parent)
    : CachingAudioSource(std::move(signedUrl), std::move(cacheFile), Limits {}, parent)
{
}

CachingAudioSource::CachingAudioSource(QUrl signedUrl, QString cacheFile, Limits limits, QObject *parent)
    : QObject(parent)
    , m_cacheFile(std::move(cacheFile))
    , m_limits(limits)
    , m_shared(std::make_shared<CacheProgress>(std::move(signedUrl)))
    , m_network(new QNetworkAccessManager(this))
{
}

CachingAudioSource::~CachingAudioSource()
{
    // Moves an unfinished download to Failed, so readers that still share the CacheProgress stop
    // waiting once the source is gone.
    cancel();
}

void CachingAudioSource::start()
{
    if (m_started)
        return;
    m_started = true;
    const QString part = partFileOf(m_cacheFile);
    // A leftover of an interrupted run: the download starts over from the first byte.
    QFile::remove(part);
    // The type file belongs to the same download as the partial file; a stale one must not
    // describe the new bytes.
    QFile::remove(mimeFileOf(m_cacheFile));
    QString error;
    m_part = paths::createPrivateFile(part, &error);
    if (!m_part) {
        fail(QStringLiteral("partial file: ") + error);
        return;
    }
    // Taken from the open handle and not from the path, so it stands for the file just made even
    // if another one later takes its name.
    m_partIdentity = identityOf(m_part->handle());
    // Published before the request starts, so openForReading has a name by the time the first
    // bytes are counted.
    m_shared->update([&](CacheProgress::Snapshot &s) { s.file = part; });

    QNetworkRequest request(m_shared->signedUrl());
    // Byte counts must be those of the stored file, never of a compressed transfer.
    request.setRawHeader("Accept-Encoding", "identity");
    // Qt's transfer time-out counts from the last byte that moved: a pause limit, not a deadline.
    request.setTransferTimeout(int(m_limits.stallLimit.count()));
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this,
        async::guarded(cachingAudioSourceTag, this, &CachingAudioSource::onHead));
    connect(m_reply, &QNetworkReply::readyRead, this,
        async::guarded(cachingAudioSourceTag, this, &CachingAudioSource::onBytes));
    connect(m_reply, &QNetworkReply::finished, this,
        async::guarded(cachingAudioSourceTag, this, &CachingAudioSource::onFinished));
}

void CachingAudioSource::cancel()
{
    if (!m_completion.isFinished())
        fail(QStringLiteral("cancelled"));
}

// Goes on after a failure, so one stubborn file does not keep the others; a file that is not there
// is no failure.
QStringList CachingAudioSource::discardFiles(const QString &cacheFile)
{
    QStringList failures;
    for (const QString &path : { cacheFile, mimeFileOf(cacheFile), partFileOf(cacheFile) }) {
        QFile file(path);
        if (file.exists() && !file.remove())
            failures.append(path + QStringLiteral(": ") + file.errorString());
    }
    return failures;
}

void CachingAudioSource::onHead()
{
    // Reached from metaDataChanged and again from every onBytes, so only the first usable head is
    // handled.
    if (m_headSeen || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || (status.toInt() >= 300 && status.toInt() < 400))
        return; // no head yet, or a redirect the manager follows
    m_headSeen = true;
    // Only 200 will do: the file is filled from its first byte, and a 206 would carry just a part
    // of the media.
    if (status.toInt() != 200) {
        fail(QStringLiteral("HTTP %1").arg(status.toInt()));
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_limits.maxBytes) {
        fail(QStringLiteral("announced %1 bytes, more than %2").arg(length.toLongLong()).arg(m_limits.maxBytes));
        return;
    }
    const QByteArray type = m_reply->rawHeader("Content-Type").trimmed();
    QString error;
    // Written before the Downloading phase is published, so a reader that sees the phase finds the
    // type file in place.
    if (!paths::writeFileAtomically(mimeFileOf(m_cacheFile), type, &error)) {
        fail(QStringLiteral("type file: ") + error);
        return;
    }
    // Held open during the download: while a descriptor refers to a file, its inode number cannot
    // go to another one, so m_mimeIdentity cannot match a newer source's type file by chance.
    m_mime = std::make_unique<QFile>(mimeFileOf(m_cacheFile));
    m_mimeIdentity = m_mime->open(QIODevice::ReadOnly) ? identityOf(m_mime->handle()) : identityOf(m_mime->fileName());
    m_shared->update([&](CacheProgress::Snapshot &s) {
        s.phase = CacheProgress::Phase::Downloading;
        s.contentType = type;
        if (length.isValid())
            s.total = length.toLongLong();
    });
}

void CachingAudioSource::onBytes()
{
    // Makes sure the head is judged before any byte is stored. A refused head goes through fail,
    // which clears m_reply, and the next test then stops.
    onHead();
    if (!m_reply || !m_headSeen)
        return;
    const QByteArray bytes = m_reply->readAll();
    if (bytes.isEmpty())
        return;
    // Flushed before `written` grows: readers use descriptors of their own and must not be told of
    // bytes that still sit in this QFile's buffer.
    if (m_part->write(bytes) != bytes.size() || !m_part->flush()) {
        fail(QStringLiteral("partial file: ") + m_part->errorString());
        return;
    }
    std::optional<qint64> total;
    qint64 written = 0;
    m_shared->update([&](CacheProgress::Snapshot &s) {
        s.written += bytes.size();
        written = s.written;
        total = s.total;
    });
    // With 1000 bytes announced, a count of 1001 fails at once; without an announced length only
    // the size limit below applies.
    if (total && written > *total) {
        fail(QStringLiteral("more bytes than announced"));
        return;
    }
    if (written > m_limits.maxBytes) {
        fail(QStringLiteral("more than %1 bytes").arg(m_limits.maxBytes));
        return;
    }
    // 1 stays for the moment the cache file is in place.
    if (total && *total > 0 && written < *total)
        setProgress(double(written) / double(*total));
}

void CachingAudioSource::onFinished()
{
    // Takes what is left in the reply. If that fails the download, m_reply is null and there is
    // nothing more to finish.
    onBytes();
    if (!m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    m_reply->deleteLater();
    if (error != QNetworkReply::NoError) {
        // The manager's error text names the whole link; only the kind of failure is kept.
        fail(QStringLiteral("network error %1").arg(int(error)));
        return;
    }
    if (!m_headSeen) {
        fail(QStringLiteral("no answer"));
        return;
    }
    const CacheProgress::Snapshot now = m_shared->snapshot();
    // An announced length must be met exactly, so 900 of 1000 bytes fails; without one, only an
    // empty answer is refused.
    if (now.total ? now.written != *now.total : now.written == 0) {
        fail(QStringLiteral("cut short at %1 of %2 bytes").arg(now.written).arg(now.total.value_or(0)));
        return;
    }
    // onBytes has already flushed each chunk to the system, so this sync covers the whole file
    // before it takes the cache file's name.
    if (::fsync(m_part->handle()) != 0) {
        fail(QStringLiteral("partial file not flushed"));
        return;
    }
    // A newer source of the same cache file may have put its own partial file under the name: that one is not
    // this download's to finish.
    if (identityOf(partFileOf(m_cacheFile)) != m_partIdentity) {
        fail(QStringLiteral("partial file replaced by another download"));
        return;
    }
    m_part->close();
    if (!m_shared->completeAs(m_cacheFile)) {
        fail(QStringLiteral("partial file not renamed"));
        return;
    }
    // Already handed to deleteLater above; cleared so that no later call uses it.
    m_reply = nullptr;
    m_mime.reset();
    setProgress(1.0);
    m_completion.setValue(true);
}

void CachingAudioSource::fail(const QString &reason)
{
    // The first outcome stands: a cancel or a late error after the end changes nothing.
    if (m_completion.isFinished())
        return;
    if (m_reply) {
        // Disconnected before `abort`, which emits finished and would otherwise run onFinished in
        // the middle of this clean-up.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    if (m_part) {
        // Nothing of a broken download is worth keeping, and a partial file left behind would look like a running
        // one to the prefetch. Only this source's own: the names may already hold a newer source's files.
        removeIfOwned(partFileOf(m_cacheFile), m_partIdentity);
        removeIfOwned(mimeFileOf(m_cacheFile), m_mimeIdentity);
        // Closed only after the ownership checks, since the open descriptor keeps the partial
        // file's inode number from being reused.
        m_part->close();
    }
    m_mime.reset();
    m_shared->update([](CacheProgress::Snapshot &s) { s.phase = CacheProgress::Phase::Failed; });
    log::write(QStringLiteral("[audio] 음성 캐시 받기 실패 (%1): %2").arg(hostOf(m_shared->signedUrl()), reason));
    // Set last, so whoever waits for the completion finds the clean-up done and the Failed phase
    // published.
    m_completion.setValue(false);
}

void CachingAudioSource::removeIfOwned(const QString &path, const FileIdentity &owned)
{
    // An identity that was never set must not match, or the empty identity of a missing file would
    // count as owned.
    if (owned.isSet() && identityOf(path) == owned)
        QFile::remove(path);
}

void CachingAudioSource::setProgress(double value)
{
    // Progress only rises, and a repeated value is not signalled again.
    if (value <= m_progress)
        return;
    m_progress = value;
    Q_EMIT progressChanged(value);
}

} // namespace tavoni
