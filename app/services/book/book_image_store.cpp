/*
 * Serves book images from the disk caches and fetches them over HTTP when a stored file will not
 * do. The kind picks the cache and the key picks the file in it, so an image must be stored, read
 * and removed with the same pair. Both download and prefetch end in fetch, which checks the
 * address, sends the request and stores the bytes before handing them back. A failed request
 * leaves as a BookImageError and stores nothing.
 */
#include "app/services/book/book_image_store.h"

#include "app/services/book/book_page_cache.h"
#include "app/services/installed_service.h"
#include "platform/http/request_failure.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString bookImageStoreTag = QStringLiteral("[book-cache] ");

// These limits go to the store's own client, so changing them leaves the requests of other clients
// alone.
http::ClientOptions imageClientOptions()
{
    http::ClientOptions options;
    options.connectTimeout = std::chrono::seconds(15);
    options.receiveTimeout = std::chrono::seconds(30);
    options.deadline = std::chrono::seconds(120);
    return options;
}

} // namespace

DiskBookImageStore::DiskBookImageStore(BookPageCache &cache, QUrl backendBaseUrl)
    : m_cache(cache)
    , m_backendBaseUrl(std::move(backendBaseUrl))
    , m_client(imageClientOptions())
{
}

bool DiskBookImageStore::allowsAddress(const QUrl &address, const QUrl &backendBaseUrl)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    return scheme == u"https" || (scheme == u"http" && backendBaseUrl.scheme().toLower() == u"http");
}

std::optional<QByteArray> DiskBookImageStore::cached(const QString &key, const QString &kind)
{
    return m_cache.managerFor(kind).read(key);
}

QCoro::Task<QByteArray> DiskBookImageStore::download(QString address, QString key, QString kind)
{
    BookDiskCache &disk = m_cache.managerFor(kind);
    // A stale file is passed over here and fetched again. The read can still come back empty for a
    // fresh key, and then the download goes ahead as well.
    if (disk.isFresh(key)) {
        if (std::optional<QByteArray> stored = disk.read(key))
            co_return *stored;
    }
    QCoro::Task<QByteArray> fetching = fetch(address, key, kind);
    QByteArray bytes = co_await std::move(fetching);
    co_return bytes;
}

QCoro::Task<void> DiskBookImageStore::prefetch(QString address, QString key, QString kind)
{
    // Unlike download, this does not ask about freshness: a stale file counts as present and costs
    // no request.
    if (m_cache.managerFor(kind).read(key))
        co_return;
    QCoro::Task<QByteArray> fetching = fetch(address, key, kind);
    co_await std::move(fetching);
}

void DiskBookImageStore::remove(const QString &key, const QString &kind)
{
    m_cache.managerFor(kind).remove(key);
}

QCoro::Task<QByteArray> DiskBookImageStore::fetch(QString address, QString key, QString kind)
{
    const QUrl url(address);
    if (!allowsAddress(url, m_backendBaseUrl)) {
        log::write(bookImageStoreTag + QStringLiteral("허용하지 않는 그림 주소: ") + key);
        throw BookImageError(QStringLiteral("그림 주소를 쓸 수 없어요: ") + key);
    }
    http::Request request;
    request.url = url;
    request.options.responseKind = http::ResponseKind::Bytes;
    request.options.maxResponseBytes = maxImageBytes;
    std::optional<QByteArray> bytes;
    // Keeps 0 for a failure that is not a RequestFailure, so the log line still has a number to
    // show.
    int status = 0;
    try {
        QCoro::Task<http::Response> sending = m_client.send(request);
        const http::Response response = co_await std::move(sending);
        bytes = response.body.toByteArray();
    } catch (const http::RequestFailure &failure) {
        // The failure's own text carries the signed address.
        status = failure.status();
    } catch (...) {
    }
    // Both handlers fall through to here without bytes, so every failed request ends in the same
    // error.
    if (!bytes) {
        log::write(bookImageStoreTag + QStringLiteral("그림 받기 실패(") + key + QStringLiteral(", ")
            + QString::number(status) + u')');
        throw BookImageError(QStringLiteral("그림을 받지 못했어요: ") + key);
    }
    m_cache.managerFor(kind).put(key, *bytes);
    co_return *bytes;
}

const state::ServiceProvider<BookImageStore> bookImageStoreProvider { QStringLiteral("bookImageStore"),
    state::Lifetime::KeepAlive, requireInstalled<BookImageStore>("the book image store") };
const state::ServiceProvider<BookPageCache> bookPageCacheProvider { QStringLiteral("bookPageCache"),
    state::Lifetime::KeepAlive, requireInstalled<BookPageCache>("the book image caches") };

} // namespace tavoni
