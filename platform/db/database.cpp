#include "platform/db/database.h"

#include "platform/db/engine.h"
#include "platform/log/log.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <stdexcept>

namespace tavoni::db {

using detail::quoted;
using detail::Statement;

namespace {

// Version of the way collections are laid out in tables (not of the app's data).
constexpr int kLayoutVersion = 1;

const char *columnType(PropertyType type)
{
    switch (type) {
    case PropertyType::Int64:
    case PropertyType::DateTime:
    case PropertyType::Bool:
        return "INTEGER";
    case PropertyType::Double:
        return "REAL";
    case PropertyType::String:
    case PropertyType::Int64List:
    case PropertyType::StringList:
        break;
    }
    return "TEXT";
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Made before SQLite sees the path so the file never exists with wider permissions. A failure is left for
// SQLite to report with its own code and text.
void createPrivateFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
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

void createCollection(detail::Connection &connection, const CollectionSchema &schema)
{
    const QByteArray table = quoted(schema.name);
    QByteArray create
        = "CREATE TABLE IF NOT EXISTS " + table + " (" + quoted(schema.idColumn) + " INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const Property &property : schema.properties)
        create += ", " + quoted(property.name) + ' ' + columnType(property.type);
    connection.exec(create + ')');

    QSet<QString> existing;
    {
        Statement columns(connection, "PRAGMA table_info(" + table + ')');
        while (columns.step())
            existing.insert(columns.row().text(1));
    }
    // Columns are only ever added: rows written before read the missing-value rules, and a newer build's
    // columns stay untouched by an older one.
    for (const Property &property : schema.properties) {
        if (!existing.contains(property.name))
            connection.exec(
                "ALTER TABLE " + table + " ADD COLUMN " + quoted(property.name) + ' ' + columnType(property.type));
    }
    for (const Index &index : schema.indexes) {
        QByteArrayList parts;
        for (const QString &part : index.parts)
            parts << quoted(part);
        connection.exec(QByteArray(index.unique ? "CREATE UNIQUE INDEX" : "CREATE INDEX") + " IF NOT EXISTS "
            + quoted(schema.name + QLatin1Char(':') + index.name) + " ON " + table + " (" + parts.join(", ") + ')');
    }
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

    const QString path = QDir(dir).filePath(name + QStringLiteral(".sqlite3"));
    createPrivateFile(path);
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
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
                createCollection(connection, *schema);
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

    // SQLite gives its log the database file's mode already; this also tightens a log left by an older build.
    for (const char *suffix : { "-wal", "-shm" }) {
        if (QFile::exists(path + QLatin1String(suffix)))
            QFile::setPermissions(path + QLatin1String(suffix), kOwnerOnly);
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
