#pragma once

#include "platform/async/future.h"
#include "platform/http/request.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace tavoni {

/// How far a caching source's download has come, readable from any thread: the relay's handlers read it while
/// the download on the UI thread writes it.
class CacheProgress
{
public:
    enum class Phase {
        Waiting, // no answer yet
        Downloading,
        Complete, // the cache file holds every byte
        Failed, // failed or cancelled; the partial file is gone
    };

    struct Snapshot
    {
        Phase phase = Phase::Waiting;
        /// Bytes in `file` so far.
        qint64 written = 0;
        /// The length the answer announced; none before the answer came or when it announced none.
        std::optional<qint64> total;
        QByteArray contentType;
        /// The ".part" file while downloading, the cache file once complete.
        QString file;

        bool isFinal() const { return phase == Phase::Complete || phase == Phase::Failed; }
    };

    explicit CacheProgress(QUrl signedUrl);

    /// The link the download reads; it stays in memory only, never in a log.
    const QUrl &signedUrl() const { return m_signedUrl; }
    Snapshot snapshot() const;
    /// Waits until `ready` holds, the download ends, or `slice` passed; answers the snapshot at that moment.
    Snapshot waitFor(const std::function<bool(const Snapshot &)> &ready, std::chrono::milliseconds slice) const;
    /// Opens the file that holds the bytes now for reading (a descriptor, -1 when it cannot). The open handle keeps
    /// reading the same bytes after the partial file is renamed to the cache file.
    int openForReading() const;

    // The download's side, on the UI thread.
    void update(const std::function<void(Snapshot &)> &change);
    /// Renames the partial file to `cacheFile` and marks the download complete, in one step for the readers.
    bool completeAs(const QString &cacheFile);

private:
    const QUrl m_signedUrl;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Snapshot m_snapshot;
};

/// Identifies one file on disk, so a source removes or renames only the companions it made itself: a newer source
/// of the same cache file makes its own under the same names.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    bool isSet() const { return inode != 0; }
    bool operator==(const FileIdentity &) const = default;
};

/// Downloads a lecture's audio from its signed link once into a cache file, so the next play is local: the bytes go
/// to "<cache>.part" and the content type to "<cache>.mime" (both 0600); the partial file becomes the cache file
/// when every announced byte came. A failed, cut, stalled, oversized or cancelled download leaves neither of its
/// companions behind and no cache file. The link goes through a plain network manager: no app headers, no session,
/// no interceptors, since it points at storage outside the backend.
class CachingAudioSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    struct Limits
    {
        /// A download that gets no byte for this long fails (the backend client's inactivity limit).
        std::chrono::milliseconds stallLimit = std::chrono::seconds(30);
        /// Most bytes taken in; an answer that announces more fails before its first byte.
        qint64 maxBytes = http::defaultMaxResponseBytes;
    };

    CachingAudioSource(QUrl signedUrl, QString cacheFile, QObject *parent = nullptr);
    CachingAudioSource(QUrl signedUrl, QString cacheFile, Limits limits, QObject *parent = nullptr);
    ~CachingAudioSource() override;

    /// Begins the download; a second call does nothing.
    void start();
    /// Stops a running download; its partial files go and the completion answers false.
    void cancel();

    QString cacheFile() const { return m_cacheFile; }
    /// 0 to 1; 1 only once the cache file is complete.
    double progress() const { return m_progress; }
    /// True once the download completed, false when it failed or was cancelled.
    async::Future<bool> completion() const { return m_completion.future(); }
    std::shared_ptr<const CacheProgress> shared() const { return m_shared; }

    static QString partFileOf(const QString &cacheFile) { return cacheFile + QStringLiteral(".part"); }
    static QString mimeFileOf(const QString &cacheFile) { return cacheFile + QStringLiteral(".mime"); }
    /// Deletes the cache file, its ".mime" and its ".part" where present, each tried even when one before failed;
    /// answers one text per file that stayed.
    static QStringList discardFiles(const QString &cacheFile);

Q_SIGNALS:
    void progressChanged(double progress);

private:
    void onHead();
    void onBytes();
    void onFinished();
    void fail(const QString &reason);
    void setProgress(double value);
    /// Removes `path` when it still is the file this source made.
    static void removeIfOwned(const QString &path, const FileIdentity &owned);

    const QString m_cacheFile;
    const Limits m_limits;
    // Both companions stay open while the download runs, which keeps their inodes from being reused for a newer
    // source's files: an identity match then proves the file is this source's.
    FileIdentity m_partIdentity;
    FileIdentity m_mimeIdentity;
    std::unique_ptr<QFile> m_mime;
    const std::shared_ptr<CacheProgress> m_shared;
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_part;
    async::Promise<bool> m_completion;
    double m_progress = 0;
    bool m_started = false;
    bool m_headSeen = false;
};

} // namespace tavoni
