#pragma once

#include "platform/db/database.h"
#include "platform/db/entity_schema.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tavoni::test {

template<std::size_t N> struct Literal
{
    constexpr Literal(const char (&text)[N]) { std::copy_n(text, N, chars); }
    char chars[N];
};

/// A collection as a build from before any of its properties existed declared it: the id alone. Rows stored
/// through it show how the current entities read values that were never written.
template<Literal Name, Literal IdColumn = "id"> struct IdOnlyRow
{
    std::int64_t id = db::kAutoId;

    static const db::Schema<IdOnlyRow> &schema()
    {
        static const db::Schema<IdOnlyRow> schema { QString::fromLatin1(Name.chars),
            QString::fromLatin1(IdColumn.chars), &IdOnlyRow::id, {} };
        return schema;
    }
};

/// Stores one id-only row and hands back its id.
template<typename Row> std::int64_t storeIdOnlyRow(db::Database &earlier)
{
    Row row;
    earlier.writeTxn([&](db::WriteTxn &txn) { earlier.collection<Row>().put(txn, row); });
    return row.id;
}

/// What a required integer that was never written reads as.
inline constexpr std::int64_t kMissingNumber = std::numeric_limits<std::int64_t>::min();

} // namespace tavoni::test
