/*
 * Keeps image bytes as files beside a small database index, and the index decides what exists:
 * reads, freshness checks and listings start from its entries, not from the folder. The index
 * opens on first use, and each operation on the contents goes through it. A put writes the file,
 * then its entry, then trims; a read moves the use time that trimming sorts by. File and index
 * change in separate steps, so an entry can outlive its file until the next read of that key drops
 * it.
 */
#include "app/services/book/book_disk_cache.h"

#include "platform/crypto/sha256_file.h"
#include "platform/db/database.h"
#include "platform/db/entity_schema.h"
#include "platform/paths/private_files.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tavoni {

namespace {

/// One stored file; its key lives only here.
struct BookImageFileEntity
{
    std::int64_t id = db::kAutoId;
    db::Required<QString> key;
    db::Required<QString> file;
    std::int64_t size = 0;
    // Drives isFresh() and is set only by put(), while `usedAt` also moves on reads and decides
    // what trim() drops.
    std::optional<time::Instant> storedAt;
    std::optional<time::Instant> usedAt;

    static const db::Schema<BookImageFileEntity> &schema()
    {
        using E = BookImageFileEntity;
        // The replace index on `key` lets put() hand over a new entry with an automatic id and
        // still leave one entry per key.
        static const db::Schema<E> schema { QStringLiteral("BookImageFile"), QStringLiteral("id"), &E::id,
            { db::field("key", &E::key), db::field("file", &E::file), db::field("size", &E::size),
                db::field("storedAt", &E::storedAt), db::field("usedAt", &E::usedAt) },
            { db::replaceIndex("key") } };
        return schema;
    }
};

using Entry = BookImageFileEntity;

} // namespace

BookDiskCache::BookDiskCache(QString root, BookDiskCacheConfig config, const time::Clock &clock)
    : m_root(std::move(root))
    , m_config(std::move(config))
    , m_clock(clock)
{
}

BookDiskCache::~BookDiskCache() = default;

QString BookDiskCache::folder() const
{
    return QDir(m_root).filePath(m_config.name);
}

QString BookDiskCache::fileOf(const QString &key) const
{
    // The hash gives a file name of 64 hex digits whatever characters or length the key has.
    return QDir(folder()).filePath(crypto::sha256Hex(key.toUtf8()));
}

db::Database &BookDiskCache::index()
{
    // Opened lazily, so constructing the cache touches no disk. If the folder cannot be made, this
    // throws with `m_index` still empty, and the next call tries again.
    if (!m_index) {
        QString error;
        if (!paths::ensureDir(folder(), &error))
            throw std::runtime_error("cache folder: " + error.toStdString());
        m_index = db::Database::open(folder(), QStringLiteral("index"), { &Entry::schema() });
    }
    return *m_index;
}

std::optional<QByteArray> BookDiskCache::read(const QString &key)
{
    db::Database &db = index();
    std::optional<Entry> entry = db.collection<Entry>().getByIndex(QStringLiteral("key"), key);
    if (!entry)
        return std::nullopt;
    QFile file(QDir(folder()).filePath(*entry->file));
    if (!file.open(QIODevice::ReadOnly)) {
        // The file went behind the index's back: the entry goes too.
        remove(key);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    entry->usedAt = m_clock.now();
    // Puts the same entry back with only its use time changed, so reading an image protects it
    // from trimming but does not make it fresh again.
    db.writeTxn([&](db::WriteTxn &txn) { db.collection<Entry>().put(txn, *entry); });
    return bytes;
}

bool BookDiskCache::isFresh(const QString &key)
{
    const std::optional<Entry> entry = index().collection<Entry>().getByIndex(QStringLiteral("key"), key);
    // Compared in microseconds: 30 days are 2,592,000,000,000, and an entry exactly that old is no
    // longer fresh.
    return entry && entry->storedAt
        && m_clock.now().micros - entry->storedAt->micros
        < std::chrono::duration_cast<std::chrono::microseconds>(m_config.stalePeriod).count();
}

void BookDiskCache::put(const QString &key, const QByteArray &bytes)
{
    db::Database &db = index();
    const QString path = fileOf(key);
    QString error;
    // The file comes before the index, so a failed write throws while the index is still
    // unchanged.
    if (!paths::writeFileAtomically(path, bytes, &error))
        throw std::runtime_error("cache file: " + error.toStdString());
    Entry entry;
    entry.key = key;
    entry.file = QFileInfo(path).fileName();
    entry.size = bytes.size();
    entry.storedAt = m_clock.now();
    entry.usedAt = entry.storedAt;
    db.writeTxn([&](db::WriteTxn &txn) { db.collection<Entry>().put(txn, entry); });
    trim();
}

void BookDiskCache::remove(const QString &key)
{
    db::Database &db = index();
    QFile::remove(fileOf(key));
    db.writeTxn([&](db::WriteTxn &txn) { db.collection<Entry>().removeByIndex(txn, QStringLiteral("key"), key); });
}

QStringList BookDiskCache::keys()
{
    QStringList keys;
    for (const Entry &entry : index().collection<Entry>().query().findAll())
        keys.append(*entry.key);
    return keys;
}

void BookDiskCache::clear()
{
    db::Database &db = index();
    // The entries name the files, so the files are deleted before the entries are cleared.
    for (const Entry &entry : db.collection<Entry>().query().findAll())
        QFile::remove(QDir(folder()).filePath(*entry.file));
    db.writeTxn([&](db::WriteTxn &txn) { db.collection<Entry>().clear(txn); });
}

void BookDiskCache::trim()
{
    db::Database &db = index();
    const std::vector<Entry> byUse = db.collection<Entry>().query().sortByDesc(&Entry::usedAt).findAll();
    const std::int64_t staleBefore
        = m_clock.now().micros - std::chrono::duration_cast<std::chrono::microseconds>(m_config.stalePeriod).count();
    std::vector<std::int64_t> gone;
    for (std::size_t i = 0; i < byUse.size(); ++i) {
        const Entry &entry = byUse[i];
        const bool stale = !entry.usedAt || entry.usedAt->micros < staleBefore;
        // Entries are sorted by latest use first, so positions from `maxObjects` on are the least
        // recently used: with a limit of 2 and three entries, position 2 goes. A limit of 0 drops
        // even the entry put() has just stored.
        if (int(i) >= m_config.maxObjects || stale) {
            QFile::remove(QDir(folder()).filePath(*entry.file));
            gone.push_back(entry.id);
        }
    }
    // The ids were collected in the loop so that all entries go in one transaction, and none is
    // opened when nothing was dropped.
    if (!gone.empty())
        db.writeTxn([&](db::WriteTxn &txn) { db.collection<Entry>().removeAll(txn, gone); });
}

} // namespace tavoni
