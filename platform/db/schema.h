#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tavoni::db {

/// The stored types. Column mapping and the values read back for missing data are in value_mapping.h.
enum class PropertyType { String, Int64, Double, DateTime, Bool, Int64List, StringList };

/// One stored property (a column). A required property always reads a value (see value_mapping.h for what a
/// missing one reads as); an optional one reads "no value" when nothing is stored.
struct Property
{
    QString name;
    PropertyType type = PropertyType::String;
    bool required = true;
};

/// An index over one or more properties, compared in the listed order; strings compare case-sensitively.
/// unique: a put that gives a second row the same key fails with UniqueViolation and undoes the transaction.
/// replace (only with unique): the put deletes the other row holding the key instead. A key with a missing part
/// matches no other row.
struct Index
{
    QString name;
    QStringList parts;
    bool unique = false;
    bool replace = false;
};

/// A non-unique index; `parts` empty means the one property named like the index.
Index index(QString name, QStringList parts = {});
/// A unique index that refuses a second row with its key.
Index uniqueIndex(QString name, QStringList parts = {});
/// A unique index whose put deletes the other row holding the key.
Index replaceIndex(QString name, QStringList parts = {});

/// A collection as stored: one table named like the collection, an ascending id that is never handed out twice,
/// one column per property. Tables and columns are created or added at open and never dropped, so a newer
/// layout's extra columns and tables survive an older build.
struct CollectionSchema
{
    QString name;
    QString idColumn = QStringLiteral("id");
    std::vector<Property> properties;
    std::vector<Index> indexes;

    /// Position among properties, or -1.
    int propertyIndex(const QString &name) const;
    const Index *findIndex(const QString &name) const;
};

/// Checks a declaration before any SQL is formed from it: names are plain identifiers (they are the only text
/// spliced into SQL), unique, and every index names declared properties. Throws std::invalid_argument.
void validate(const CollectionSchema &schema);

} // namespace tavoni::db
