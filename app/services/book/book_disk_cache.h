#pragma once

#include "platform/time/clock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace tavoni {

namespace db {
class Database;
}

/// One image disk cache: its folder name under the cache root and how many files it keeps.
struct BookDiskCacheConfig
{
    QString name;
    int maxObjects = 0;
    /// Files not used for this long go.
    std::chrono::hours stalePeriod = std::chrono::hours(24 * 30);
};

/// Downloaded image files in a folder of their own with a small SQLite index (key, file, size, times). A file is
/// named by the SHA-256 of its key, so no key reaches the file system; files are 0600 in folders 0700 and written
/// under a temporary name, then renamed. Past the object limit the least recently used go, and anything unused for
/// the stale period. A file or index that cannot be read counts as missing. UI thread only.
class BookDiskCache
{
public:
    /// `clock` must outlive the cache.
    BookDiskCache(QString root, BookDiskCacheConfig config, const time::Clock &clock = time::clock());
    ~BookDiskCache();
    BookDiskCache(const BookDiskCache &) = delete;
    BookDiskCache &operator=(const BookDiskCache &) = delete;

    const BookDiskCacheConfig &config() const { return m_config; }
    /// The stored bytes, stale or not; none when the key is missing. Counts as a use.
    std::optional<QByteArray> read(const QString &key);
    /// Stored within the stale period.
    bool isFresh(const QString &key);
    /// Stores `bytes` under `key`, replacing what was there, then trims the cache. Throws when the file or the
    /// index cannot be written.
    void put(const QString &key, const QByteArray &bytes);
    void remove(const QString &key);
    /// Every key of the index, in index order.
    QStringList keys();
    /// Removes every entry and file.
    void clear();

private:
    db::Database &index();
    QString folder() const;
    QString fileOf(const QString &key) const;
    void trim();

    QString m_root;
    BookDiskCacheConfig m_config;
    const time::Clock &m_clock;
    std::unique_ptr<db::Database> m_index;
};

} // namespace tavoni
