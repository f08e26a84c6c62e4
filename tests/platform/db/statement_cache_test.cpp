/*
 * Runs the same SQL text in a nested loop on one connection and checks that each use keeps its own
 * position and bound value. Afterwards a further use of that text must start afresh.
 */
#include "platform/db/connection.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavoni::db::test {
namespace {

using detail::Connection;
using detail::Statement;

TEST(StatementCacheTest, AQueryRunInsideTheRowLoopOfTheSameQueryLeavesTheOuterLoopWhereItWas)
{
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &handle), SQLITE_OK);
    Connection connection(handle);
    connection.exec("CREATE TABLE t (n INTEGER)");
    connection.exec("INSERT INTO t VALUES (1), (2), (3)");
    const QByteArray sql = "SELECT n FROM t WHERE n >= ? ORDER BY n";

    std::vector<std::int64_t> outer;
    std::vector<std::vector<std::int64_t>> inner;
    {
        Statement rows(connection, sql);
        rows.bind(1, std::int64_t { 1 });
        // The cap of 6 stops the loop if the nested query kept resetting the outer one; three rows
        // are expected.
        while (rows.step() && outer.size() < 6) {
            outer.push_back(rows.row().integer(0));
            Statement nested(connection, sql);
            nested.bind(1, outer.back());
            // Added before the inner loop, so a nested run without rows would show as an empty
            // list.
            inner.emplace_back();
            while (nested.step())
                inner.back().push_back(nested.row().integer(0));
        }
    }
    Statement again(connection, sql);
    again.bind(1, std::int64_t { 3 });

    EXPECT_EQ(outer, (std::vector<std::int64_t> { 1, 2, 3 }));
    EXPECT_EQ(inner, (std::vector<std::vector<std::int64_t>> { { 1, 2, 3 }, { 2, 3 }, { 3 } }));
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.row().integer(0), 3);
}

} // namespace
} // namespace tavoni::db::test
