#pragma once

#include "app/core/message_error.h"
#include "platform/http/client.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tavoni {

class BookPageCache;

/// A book image could not be had. The message names the cache key only: the signed address and the server's error
/// text never reach a log or the screen.
class BookImageError : public MessageError
{
public:
    using MessageError::MessageError;
};

/// Where image loading reaches the disk caches and the network.
class BookImageStore
{
public:
    virtual ~BookImageStore() = default;

    /// The stored file, fresh or stale; none when the key is missing.
    virtual std::optional<QByteArray> cached(const QString &key, const QString &kind) = 0;
    /// The stored file while it is fresh, else downloaded from `address` and stored under the key.
    virtual QCoro::Task<QByteArray> download(QString address, QString key, QString kind) = 0;
    /// Downloads into the cache when the key is missing there.
    virtual QCoro::Task<void> prefetch(QString address, QString key, QString kind) = 0;
    virtual void remove(const QString &key, const QString &kind) = 0;
};

/// The store over the book caches, downloading through a client of its own: no interceptors, no headers, no bearer
/// (the addresses are signed), bytes only, at most 32 MB (a larger answer stores nothing). Only https addresses
/// load; plain http only when the backend itself is reached over http (the local fake).
class DiskBookImageStore final : public BookImageStore
{
public:
    static constexpr qint64 maxImageBytes = qint64(32) * 1024 * 1024;

    /// `cache` must outlive the store.
    DiskBookImageStore(BookPageCache &cache, QUrl backendBaseUrl);

    std::optional<QByteArray> cached(const QString &key, const QString &kind) override;
    QCoro::Task<QByteArray> download(QString address, QString key, QString kind) override;
    QCoro::Task<void> prefetch(QString address, QString key, QString kind) override;
    void remove(const QString &key, const QString &kind) override;

    /// Whether an image address may be asked for at all.
    static bool allowsAddress(const QUrl &address, const QUrl &backendBaseUrl);

private:
    QCoro::Task<QByteArray> fetch(QString address, QString key, QString kind);

    BookPageCache &m_cache;
    QUrl m_backendBaseUrl;
    http::Client m_client;
};

/// The run's image store and book caches; the composition root installs them.
extern const state::ServiceProvider<BookImageStore> bookImageStoreProvider;
extern const state::ServiceProvider<BookPageCache> bookPageCacheProvider;

} // namespace tavoni
