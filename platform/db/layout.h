#pragma once

// Internal to the collection layer: the tables and indexes that the declarations ask of the file.

#include "platform/db/connection.h"
#include "platform/db/schema.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tavoni::db::detail {

/// An index still to be made: the statement and the names a failure reports.
struct IndexToMake
{
    QString collection;
    QString index;
    QByteArray create;
};

/// Creates the collection's table and the columns it lacks; leaves unknown tables and columns alone. Makes every
/// declared index the file lacks and makes again one whose stored definition differs from the declaration.
/// With `deferUnique` a unique index to be made is only dropped where it differs and then added to `deferred`,
/// for makeIndex() once the rows that would break it are gone.
void createCollection(
    Connection &connection, const CollectionSchema &schema, bool deferUnique, std::vector<IndexToMake> &deferred);

/// Throws UniqueViolation when rows already share a key of the unique index, StorageError for any other failure.
void makeIndex(Connection &connection, const IndexToMake &index);

} // namespace tavoni::db::detail
