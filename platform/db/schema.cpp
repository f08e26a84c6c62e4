/*
 * Builds index declarations, looks up properties and indexes by name, and checks a whole schema.
 * The three builders stack, each adding one flag to the result of the one before, and check
 * nothing themselves. That is left to validate(), which throws at the first problem it meets.
 */
#include "platform/db/schema.h"

#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace tavoni::db {

int CollectionSchema::propertyIndex(const QString &propertyName) const
{
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (properties[i].name == propertyName)
            return static_cast<int>(i);
    }
    return -1;
}

// The pointer leads into `indexes`, so it holds only while that vector is unchanged; null means no
// such index.
const Index *CollectionSchema::findIndex(const QString &indexName) const
{
    for (const Index &index : indexes) {
        if (index.name == indexName)
            return &index;
    }
    return nullptr;
}

Index index(QString name, QStringList parts)
{
    // Copies the name before the return below moves it away: index("folderId") gets the parts {
    // "folderId" }.
    if (parts.isEmpty())
        parts = QStringList { name };
    return Index { std::move(name), std::move(parts), false, false };
}

Index uniqueIndex(QString name, QStringList parts)
{
    Index result = index(std::move(name), std::move(parts));
    result.unique = true;
    return result;
}

// Starts from uniqueIndex() because validate() refuses replace without unique.
Index replaceIndex(QString name, QStringList parts)
{
    Index result = uniqueIndex(std::move(name), std::move(parts));
    result.replace = true;
    return result;
}

namespace {

void requireIdentifier(const QString &name, const QString &what)
{
    // Accepts "_a1"; refuses an empty name, "1a" and "a-b".
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw std::invalid_argument(
            QStringLiteral("%1 \"%2\" is not a plain identifier").arg(what, name).toStdString());
}

[[noreturn]] void refuse(const CollectionSchema &schema, const QString &problem)
{
    throw std::invalid_argument((schema.name + QStringLiteral(": ") + problem).toStdString());
}

} // namespace

void validate(const CollectionSchema &schema)
{
    requireIdentifier(schema.name, QStringLiteral("collection"));
    requireIdentifier(schema.idColumn, QStringLiteral("id column"));
    // Starts with the id column, so a property of the same name is refused as declared twice.
    QSet<QString> columns { schema.idColumn };
    for (const Property &property : schema.properties) {
        requireIdentifier(property.name, QStringLiteral("property"));
        if (columns.contains(property.name))
            refuse(schema, QStringLiteral("property %1 declared twice").arg(property.name));
        columns.insert(property.name);
    }
    QSet<QString> indexNames;
    for (const Index &index : schema.indexes) {
        requireIdentifier(index.name, QStringLiteral("index"));
        if (indexNames.contains(index.name))
            refuse(schema, QStringLiteral("index %1 declared twice").arg(index.name));
        indexNames.insert(index.name);
        // The builders fill in empty parts, but an Index put together by hand may still have none.
        if (index.parts.isEmpty())
            refuse(schema, QStringLiteral("index %1 has no parts").arg(index.name));
        // Parts are looked up among the properties only, so the id column cannot be part of an
        // index.
        for (const QString &part : index.parts) {
            if (schema.propertyIndex(part) < 0)
                refuse(schema, QStringLiteral("index %1 names unknown property %2").arg(index.name, part));
        }
        if (index.replace && !index.unique)
            refuse(schema, QStringLiteral("index %1 replaces but is not unique").arg(index.name));
    }
}

} // namespace tavoni::db
