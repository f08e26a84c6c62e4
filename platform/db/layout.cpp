#include "platform/db/layout.h"

#include <QByteArrayList>
#include <QSet>

namespace tavoni::db::detail {

namespace {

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

QString storedName(const CollectionSchema &schema, const Index &index)
{
    return schema.name + QLatin1Char(':') + index.name;
}

// Compares what the file holds under the index's name with the declaration: the same uniqueness, the same
// columns in the same order, ascending, binary collation, no WHERE clause. An index of that name that is not on
// this table (or not there at all) does not match.
bool storedAsDeclared(Connection &connection, const CollectionSchema &schema, const Index &index)
{
    const QString name = storedName(schema, index);
    bool found = false;
    bool unique = false;
    bool partial = false;
    {
        Statement list(connection, "PRAGMA index_list(" + quoted(schema.name) + ')');
        while (list.step()) {
            if (list.row().text(1) != name)
                continue;
            found = true;
            unique = list.row().integer(2) != 0;
            partial = list.row().integer(4) != 0;
        }
    }
    if (!found || unique != index.unique || partial)
        return false;

    QStringList columns;
    Statement info(connection, "PRAGMA index_xinfo(" + quoted(name) + ')');
    while (info.step()) {
        const RowReader row = info.row();
        if (row.integer(5) == 0)
            continue; // the row id every index entry ends with
        if (row.isNull(2) || row.integer(3) != 0
            || row.text(4).compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
            return false;
        columns << row.text(2);
    }
    return columns == index.parts;
}

IndexToMake indexToMake(const CollectionSchema &schema, const Index &index)
{
    QByteArrayList parts;
    for (const QString &part : index.parts)
        parts << quoted(part);
    return IndexToMake { schema.name, index.name,
        QByteArray(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + quoted(storedName(schema, index)) + " ON "
            + quoted(schema.name) + " (" + parts.join(", ") + ')' };
}

} // namespace

void createCollection(
    Connection &connection, const CollectionSchema &schema, bool deferUnique, std::vector<IndexToMake> &deferred)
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

    // An index kept under its old definition would go on enforcing a key the code no longer means (or fail to
    // enforce the new one), so a changed index is made again; indexes the declarations do not name stay.
    for (const Index &index : schema.indexes) {
        if (storedAsDeclared(connection, schema, index))
            continue;
        connection.exec("DROP INDEX IF EXISTS " + quoted(storedName(schema, index)));
        if (index.unique && deferUnique)
            deferred.push_back(indexToMake(schema, index));
        else
            makeIndex(connection, indexToMake(schema, index));
    }
}

void makeIndex(Connection &connection, const IndexToMake &index)
{
    try {
        connection.exec(index.create);
    } catch (const StorageError &error) {
        if (error.code() == SQLITE_CONSTRAINT_UNIQUE)
            throw UniqueViolation(index.collection, index.index);
        throw;
    }
}

} // namespace tavoni::db::detail
