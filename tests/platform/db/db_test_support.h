#pragma once

#include "platform/db/database.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace tavoni::db::test {

/// Every stored type, once required and once optional.
struct ItemEntity
{
    std::int64_t id = kAutoId;
    QString text;
    std::int64_t count = 0;
    double ratio = 0.0;
    time::Instant at;
    bool flag = false;
    QList<qint64> numbers;
    QStringList words;
    std::optional<QString> maybeText;
    std::optional<std::int64_t> maybeCount;
    std::optional<double> maybeRatio;
    std::optional<time::Instant> maybeAt;
    std::optional<bool> maybeFlag;
    std::optional<QList<qint64>> maybeNumbers;
    std::optional<QStringList> maybeWords;

    bool operator==(const ItemEntity &) const = default;

    static const Schema<ItemEntity> &schema()
    {
        static const Schema<ItemEntity> schema { "Item", "id", &ItemEntity::id,
            { field("at", &ItemEntity::at), field("count", &ItemEntity::count), field("flag", &ItemEntity::flag),
                field("maybeAt", &ItemEntity::maybeAt), field("maybeCount", &ItemEntity::maybeCount),
                field("maybeFlag", &ItemEntity::maybeFlag), field("maybeNumbers", &ItemEntity::maybeNumbers),
                field("maybeRatio", &ItemEntity::maybeRatio), field("maybeText", &ItemEntity::maybeText),
                field("maybeWords", &ItemEntity::maybeWords), field("numbers", &ItemEntity::numbers),
                field("ratio", &ItemEntity::ratio), field("text", &ItemEntity::text),
                field("words", &ItemEntity::words) } };
        return schema;
    }
};

/// The same collection as an older build declared it: one column only.
struct ItemV1Entity
{
    std::int64_t id = kAutoId;
    QString text;

    static const Schema<ItemV1Entity> &schema()
    {
        static const Schema<ItemV1Entity> schema { "Item", "id", &ItemV1Entity::id,
            { field("text", &ItemV1Entity::text) } };
        return schema;
    }
};

/// Indexes of every kind: `key` unique, (`owner`, `slot`) unique with replace, `tag` plain. Notes without an
/// owner never replace each other.
struct NoteEntity
{
    std::int64_t id = kAutoId;
    Required<QString> key;
    std::optional<QString> owner;
    std::int64_t slot = 0;
    std::optional<QString> tag;
    std::optional<time::Instant> seenAt;
    std::int64_t rank = 0;

    static const Schema<NoteEntity> &schema()
    {
        static const Schema<NoteEntity> schema { "Note", "id", &NoteEntity::id,
            { field("key", &NoteEntity::key), field("owner", &NoteEntity::owner), field("rank", &NoteEntity::rank),
                field("seenAt", &NoteEntity::seenAt), field("slot", &NoteEntity::slot),
                field("tag", &NoteEntity::tag) },
            { uniqueIndex("key"), replaceIndex("owner_slot", { "owner", "slot" }), index("tag") } };
        return schema;
    }
};

/// A second collection, with its id stored under another name.
struct TagEntity
{
    std::int64_t localId = kAutoId;
    QString name;

    static const Schema<TagEntity> &schema()
    {
        static const Schema<TagEntity> schema { "Tag", "localId", &TagEntity::localId,
            { field("name", &TagEntity::name) } };
        return schema;
    }
};

inline NoteEntity note(const QString &key, std::optional<QString> owner = {}, std::int64_t slot = 0)
{
    NoteEntity n;
    n.key = key;
    n.owner = owner;
    n.slot = slot;
    return n;
}

/// Runs SQL on the file with a connection of its own (the database must be closed) and returns the first
/// column of the first row as text.
inline QString rawQuery(const QString &path, const char *sql)
{
    sqlite3 *handle = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    QString result;
    if (sqlite3_step(statement) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return result;
}

/// A database in a fresh temporary folder.
class DbTest : public ::testing::Test
{
protected:
    std::unique_ptr<Database> open(
        const std::vector<const CollectionSchema *> &schemas = { &NoteEntity::schema(), &TagEntity::schema() },
        const OpenOptions &options = {})
    {
        return Database::open(dir.path(), QStringLiteral("default"), schemas, options);
    }
    QString dbPath() const { return dir.filePath(QStringLiteral("default.sqlite3")); }

    QTemporaryDir dir;
};

/// Counts change signals of one collection.
struct ChangeCounter
{
    explicit ChangeCounter(ChangeWatcher *watcher)
    {
        QObject::connect(watcher, &ChangeWatcher::changed, [this] { ++count; });
    }
    int count = 0;
};

} // namespace tavoni::db::test
