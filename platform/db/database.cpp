#include "platform/db/database.h"

#include "platform/db/engine.h"
#include "platform/db/layout.h"
#include "platform/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tavoni::db {

using detail::Statement;

namespace {

// Version of the way collections are laid out in tables (not of the app's data).
constexpr int kLayoutVersion = 1;

// The file, and any log an older build left beside it, is made owner-only without following a link (SQLite gives
// a log it creates the file's mode). A file that exists is never opened here: closing a descriptor of a file drops
// every lock this process holds on it. A failure is left for SQLite to report with its own code and text.
void makePrivate(const QString &path, bool create)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(local.constData(), &info) != 0) {
        if (create && errno == ENOENT) {
            const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::close(fd);
        }
        return;
    }
    if (!S_ISREG(info.st_mode) || (info.st_mode & 07777) == 0600)
        return;
    if (::fchmodat(AT_FDCWD, local.constData(), 0600, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        log::write(QStringLiteral("[db] 파일 권한을 좁히지 못했어요: %1 (errno %2)").arg(path).arg(error));
    }
}

// SQLite refuses a link anywhere in the path it is given, but the folder may well be reached through one (a
// documents folder moved to another disk); only the file itself must not be a link.
QString resolvedFolder(const QString &dir)
{
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return canonical.isEmpty() ? dir : canonical;
}

std::int64_t integerPragma(detail::Connection &connection, const QByteArray &sql)
{
    Statement statement(connection, sql);
    return statement.step() ? statement.row().integer(0) : 0;
}

void configure(detail::Connection &connection, const OpenOptions &options)
{
    // Exclusive before the journal mode: the write-ahead log then keeps its index in memory (no -shm file), and
    // a second process cannot write the same file behind our back.
    connection.exec("PRAGMA locking_mode = EXCLUSIVE");
    {
        Statement journal(connection, "PRAGMA journal_mode = WAL");
        const QString mode = journal.step() ? journal.row().text(0) : QString();
        if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            throw StorageError(SQLITE_ERROR, QStringLiteral("write-ahead log refused (journal mode %1)").arg(mode));
    }
    connection.exec(options.relaxedDurability ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
    connection.exec("PRAGMA foreign_keys = OFF");
    const std::int64_t pageSize = integerPragma(connection, "PRAGMA page_size");
    connection.exec(
        "PRAGMA max_page_count = " + QByteArray::number(options.maxSizeBytes / std::max<std::int64_t>(pageSize, 1)));
}

void checkLayoutVersion(detail::Connection &connection)
{
    const std::int64_t stored = integerPragma(connection, "PRAGMA user_version");
    if (stored > kLayoutVersion) {
        // A newer build wrote this file; its extra tables and columns are kept, never dropped.
        log::write(QStringLiteral("[db] 더 새로운 형식의 데이터베이스를 열어요: 형식 %1, 이 빌드 %2")
                       .arg(stored)
                       .arg(kLayoutVersion));
    } else if (stored < kLayoutVersion) {
        connection.exec("PRAGMA user_version = " + QByteArray::number(kLayoutVersion));
    }
}

} // namespace

Database::Database(std::unique_ptr<detail::Engine> engine)
    : engine_(std::move(engine))
{
}

Database::~Database() = default;

std::unique_ptr<Database> Database::open(const QString &dir, const QString &name,
    const std::vector<const CollectionSchema *> &schemas, const OpenOptions &options)
{
    QSet<QString> names;
    for (const CollectionSchema *schema : schemas) {
        validate(*schema);
        if (names.contains(schema->name))
            throw std::invalid_argument(("collection declared twice: " + schema->name).toStdString());
        names.insert(schema->name);
    }

    const QString fileName = name + QStringLiteral(".sqlite3");
    const QString path = QDir(dir).filePath(fileName);
    const QString openedPath = QDir(resolvedFolder(dir)).filePath(fileName);
    makePrivate(openedPath, true);
    for (const char *suffix : { "-wal", "-shm" })
        makePrivate(openedPath + QLatin1String(suffix), false);
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(openedPath.toUtf8().constData(), &handle,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    auto engine = std::make_unique<detail::Engine>(handle, path);
    if (rc != SQLITE_OK) {
        const QString message
            = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw StorageError(rc, message, path);
    }

    detail::Connection &connection = engine->connection;
    try {
        configure(connection, options);
        connection.exec("BEGIN IMMEDIATE");
        try {
            checkLayoutVersion(connection);
            for (const CollectionSchema *schema : schemas) {
                detail::createCollection(connection, *schema, options.deferUniqueIndexes, engine->deferredIndexes);
                engine->collections.push_back(std::make_unique<CollectionCore>(*engine, *schema));
            }
            connection.exec("COMMIT");
        } catch (...) {
            if (!sqlite3_get_autocommit(connection.handle()))
                sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const StorageError &error) {
        throw StorageError(error.code(), error.sqliteMessage(), path);
    }
    return std::unique_ptr<Database>(new Database(std::move(engine)));
}

QString Database::filePath() const
{
    return engine_->path;
}

bool Database::hasCollection(const QString &name) const
{
    return engine_->find(name) != nullptr;
}

QStringList Database::collectionNames() const
{
    QStringList names;
    for (const auto &collection : engine_->collections)
        names << collection->schema().name;
    return names;
}

CollectionCore &Database::coreFor(const QString &name) const
{
    CollectionCore *core = engine_->find(name);
    if (!core)
        throw StateError::notOpened(name);
    return *core;
}

void Database::createDeferredIndexes()
{
    detail::Engine &engine = *engine_;
    writeTxn(
        [&engine](WriteTxn &) {
            for (const detail::IndexToMake &index : engine.deferredIndexes)
                detail::makeIndex(engine.connection, index);
        },
        TxnOptions { .silent = true });
    engine.deferredIndexes.clear();
}

void Database::clearCollections(WriteTxn &txn, const QStringList &names)
{
    engine_->requireWrite(txn);
    std::vector<CollectionCore *> cores;
    for (const QString &name : names)
        cores.push_back(&coreFor(name));
    for (CollectionCore *core : cores)
        core->clear(txn);
}

WriteTxn Database::beginWrite(TxnOptions options)
{
    engine_->requireThread();
    if (engine_->state != detail::Engine::Txn::None)
        throw NestedTxn();
    engine_->connection.exec("BEGIN IMMEDIATE");
    engine_->state = detail::Engine::Txn::Write;
    engine_->silent = options.silent;
    return WriteTxn(engine_.get(), ++engine_->generation);
}

void Database::commitWrite()
{
    engine_->requireLiveTxn();
    engine_->connection.exec("COMMIT");
    engine_->state = detail::Engine::Txn::None;
    for (const auto &collection : engine_->collections)
        collection->notifyIfTouched(!engine_->silent);
}

void Database::beginRead()
{
    engine_->requireThread();
    if (engine_->state != detail::Engine::Txn::None)
        throw NestedTxn();
    engine_->connection.exec("BEGIN DEFERRED");
    engine_->state = detail::Engine::Txn::Read;
}

void Database::commitRead()
{
    engine_->requireLiveTxn();
    engine_->connection.exec("COMMIT");
    engine_->state = detail::Engine::Txn::None;
}

void Database::rollback() noexcept
{
    if (engine_->state == detail::Engine::Txn::None)
        return;
    // A failed statement (disk full, I/O) may already have ended the transaction inside SQLite.
    if (!sqlite3_get_autocommit(engine_->connection.handle()))
        sqlite3_exec(engine_->connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    engine_->state = detail::Engine::Txn::None;
    for (const auto &collection : engine_->collections)
        collection->notifyIfTouched(false);
}

} // namespace tavoni::db
