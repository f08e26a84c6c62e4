// The collection layer beside the same work done with plain SQLite calls, in the same run:
// storing 10,000 new rows in one transaction (ids written back), and reading 10,000 rows by an any-of over a
// unique text key.

#include "platform/db/database.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

using namespace tavoni;

namespace {

// Four benchmarks form two pairs, and within a pair both sides get the same rows from makeRows.
// The storing pair sets up a fresh directory, database and row vector in every iteration with the
// timer paused, so the timed part is putAll alone. The reading pair fills one database before its
// loop and times repeated lookups of all the keys. The layer side is driven by BenchRow::schema(),
// the plain side by Raw, whose table has the same columns.
constexpr int kRows = 10000;

struct BenchRow
{
    std::int64_t id = db::kAutoId;
    db::Required<QString> key;
    std::int64_t n = 0;
    QString payload;
    std::optional<time::Instant> at;

    // The static is built on the first call and lives until the program ends, so the address
    // handed to Database::open stays valid for every database the benchmarks open.
    static const db::Schema<BenchRow> &schema()
    {
        static const db::Schema<BenchRow> schema { "BenchRow", "id", &BenchRow::id,
            { db::field("at", &BenchRow::at), db::field("key", &BenchRow::key), db::field("n", &BenchRow::n),
                db::field("payload", &BenchRow::payload) },
            { db::uniqueIndex("key") } };
        return schema;
    }
};

std::vector<BenchRow> makeRows()
{
    std::vector<BenchRow> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        rows[i].key = QStringLiteral("key-%1").arg(i);
        rows[i].n = i;
        rows[i].payload = QStringLiteral("payload of row %1 with some text in it").arg(i);
        // Even rows get a time and odd rows stay empty, so both the integer and the null path are
        // exercised: row 4 holds 1700000004 seconds, row 5 nothing.
        if (i % 2 == 0)
            rows[i].at = time::Instant::fromSeconds(1700000000 + i);
    }
    return rows;
}

// The format must match the keys in makeRows. Every key then finds exactly one row, which is what
// the size checks in the any-of benchmarks rely on.
QStringList allKeys()
{
    QStringList keys;
    for (int i = 0; i < kRows; ++i)
        keys << QStringLiteral("key-%1").arg(i);
    return keys;
}

// Plain SQLite with the same file settings and the same table as the layer makes.
struct Raw
{
    explicit Raw(const QString &dir)
    {
        // The temporary byte array lives until the end of the full expression, so the path pointer
        // is valid for the whole call.
        check(sqlite3_open_v2((dir + "/raw.sqlite3").toUtf8().constData(), &handle,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr));
        // Exclusive locking is set before WAL is entered, so SQLite keeps the WAL index in heap
        // memory instead of a shared-memory file. Swapping the two would change what is measured.
        exec("PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
             "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER, key TEXT, n INTEGER, payload TEXT);"
             "CREATE UNIQUE INDEX t_key ON t (key);");
    }
    ~Raw() { sqlite3_close_v2(handle); }
    void check(int rc)
    {
        // Binding, preparing and exec answer SQLITE_OK, while a step answers SQLITE_ROW or
        // SQLITE_DONE; anything else throws. The message belongs to the latest call on the handle,
        // so check must run before the next one.
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(handle));
    }
    void exec(const char *sql) { check(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr)); }
    // The caller owns the statement and must finalize it.
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        check(sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr));
        return statement;
    }
    void bindText(sqlite3_stmt *statement, int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, because utf8 is gone when this method
        // returns and the step comes later. The length is in bytes, not characters.
        check(sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    }
    void putAll(std::vector<BenchRow> &rows)
    {
        // Without the surrounding transaction each insert would commit on its own, and the commits
        // would dominate the time.
        exec("BEGIN IMMEDIATE");
        sqlite3_stmt *insert = prepare("INSERT INTO t (at, key, n, payload) VALUES (?, ?, ?, ?)");
        for (BenchRow &row : rows) {
            // Bindings survive sqlite3_reset, so an empty time must be bound as null explicitly;
            // otherwise row 1 would store the time of row 0.
            if (row.at)
                sqlite3_bind_int64(insert, 1, row.at->micros);
            else
                sqlite3_bind_null(insert, 1);
            bindText(insert, 2, *row.key);
            sqlite3_bind_int64(insert, 3, row.n);
            bindText(insert, 4, row.payload);
            check(sqlite3_step(insert));
            // A stepped statement refuses new bindings until it is reset.
            sqlite3_reset(insert);
            // The id column is an INTEGER PRIMARY KEY and so an alias of the rowid. In a new table
            // the first row gets 1 and the last of 10,000 gets 10000.
            row.id = sqlite3_last_insert_rowid(handle);
        }
        sqlite3_finalize(insert);
        exec("COMMIT");
    }
    // All keys travel as one JSON array in a single parameter, so the SQL text stays the same for
    // any number of keys and the limit on bound variables plays no part. A repeated key still
    // yields its row once, and an empty list yields no rows.
    std::vector<BenchRow> findByKeys(const QStringList &keys)
    {
        sqlite3_stmt *select = prepare("SELECT id, at, key, n, payload FROM t WHERE key IN "
                                       "(SELECT value FROM json_each(?)) ORDER BY id");
        bindText(select, 1,
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact)));
        std::vector<BenchRow> rows;
        while (sqlite3_step(select) == SQLITE_ROW) {
            BenchRow row;
            row.id = sqlite3_column_int64(select, 0);
            // Reading a NULL as an integer gives 0, so the type is tested first to keep an empty
            // time apart from time zero.
            if (sqlite3_column_type(select, 1) != SQLITE_NULL)
                row.at = time::Instant { sqlite3_column_int64(select, 1) };
            // SQLite's text pointer is good only until the next step; fromUtf8 copies it into the
            // row.
            row.key = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(select, 2)), sqlite3_column_bytes(select, 2));
            row.n = sqlite3_column_int64(select, 3);
            row.payload = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(select, 4)), sqlite3_column_bytes(select, 4));
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(select);
        return rows;
    }

    sqlite3 *handle = nullptr;
};

void layerPutAll(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that the teardown can happen inside the paused stretch below.
        auto dir = std::make_unique<QTemporaryDir>();
        auto database = db::Database::open(dir->path(), "bench", { &BenchRow::schema() });
        // Rows are made anew each time because putAll fills in their ids, and a second pass would
        // no longer store new rows.
        auto rows = makeRows();
        state.ResumeTiming();

        database->writeTxn([&](db::WriteTxn &txn) { database->collection<BenchRow>().putAll(txn, rows); });

        state.PauseTiming();
        benchmark::DoNotOptimize(rows.back().id);
        // The database closes before its directory is deleted.
        database.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void rawPutAll(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        auto raw = std::make_unique<Raw>(dir->path());
        auto rows = makeRows();
        state.ResumeTiming();

        raw->putAll(rows);

        state.PauseTiming();
        benchmark::DoNotOptimize(rows.back().id);
        raw.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void layerAnyOf(benchmark::State &state)
{
    QTemporaryDir dir;
    auto database = db::Database::open(dir.path(), "bench", { &BenchRow::schema() });
    auto rows = makeRows();
    database->writeTxn([&](db::WriteTxn &txn) { database->collection<BenchRow>().putAll(txn, rows); });
    // Building the key list stays outside the timing.
    const QStringList keys = allKeys();
    const auto collection = database->collection<BenchRow>();
    for (auto _ : state) {
        const auto found = collection.query().where(db::anyOf(&BenchRow::key, keys)).findAll();
        // A fast but incomplete answer is reported as an error rather than as a good time.
        if (found.size() != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void rawAnyOf(benchmark::State &state)
{
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first and the file is closed before the directory
    // goes.
    Raw raw(dir.path());
    auto rows = makeRows();
    raw.putAll(rows);
    const QStringList keys = allKeys();
    for (auto _ : state) {
        // The time includes turning the keys into JSON and building the result rows.
        const auto found = raw.findByKeys(keys);
        if (found.size() != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

// The two names of a pair share the text before the slash, so a name filter on it runs both sides
// together.
BENCHMARK(layerPutAll)->Name("putAll 10k rows / layer")->Unit(benchmark::kMillisecond);
BENCHMARK(rawPutAll)->Name("putAll 10k rows / raw sqlite3")->Unit(benchmark::kMillisecond);
BENCHMARK(layerAnyOf)->Name("any-of 10k keys / layer")->Unit(benchmark::kMillisecond);
BENCHMARK(rawAnyOf)->Name("any-of 10k keys / raw sqlite3")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
