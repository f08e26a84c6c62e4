/*
 * Tests the plan for replacing a stored list with a server list. The planner gets both lists, a
 * function to read each row's key, the delete flag and two key sets, and answers with the rows to
 * write and the rows to delete. The helpers build rows from plain ids, and the results are turned
 * back into ids for comparison.
 */
#include "app/services/session/server_list_replacement.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using tavoni::planServerListReplacement;
using tavoni::ServerListReplacementKeys;

struct StoredRow
{
    QString serverId;
    // Filled by stored() with the row's position in the list; the expectations look at serverId
    // alone.
    int localRevision = 0;
};

struct ServerRow
{
    QString id;
};

QList<StoredRow> stored(const QStringList &ids)
{
    QList<StoredRow> rows;
    for (const QString &id : ids)
        rows.append({ id, int(rows.size()) });
    return rows;
}

QList<ServerRow> server(const QStringList &ids)
{
    QList<ServerRow> rows;
    for (const QString &id : ids)
        rows.append({ id });
    return rows;
}

TEST(PlanServerListReplacement, WritesTheServerRowsAndDeletesWhatTheyReplaceOrWhatMayGo)
{
    struct Case
    {
        const char *name;
        QStringList storedIds;
        QStringList serverIds;
        bool allowDelete;
        // The first set holds dropped keys, whose server rows are not written. The second holds
        // kept keys, whose stored rows survive the general delete but not replacement by a written
        // server row.
        ServerListReplacementKeys keys;
        QStringList written;
        QStringList deleted;
    };
    // Take stored a, b and server b, d with b dropped. Only d is written, so b is not replaced:
    // without deletes nothing goes, with deletes a and b go, and if b is also kept only a goes.
    const Case cases[] = {
        { "empty server list, deletes allowed, one key kept", { "a", "b", "c" }, {}, true, { {}, { "b" } }, {},
            { "a", "c" } },
        { "empty server list, no deletes", { "a", "b", "c" }, {}, false, {}, {}, {} },
        { "server rows replace their stored rows only", { "a", "b", "c" }, { "d", "b" }, false, {}, { "d", "b" },
            { "b" } },
        { "deletes allowed: everything stored goes", { "a", "b", "c" }, { "d", "b" }, true, {}, { "d", "b" },
            { "a", "b", "c" } },
        { "a dropped key is not written; without deletes its stored row stays", { "a", "b" }, { "b", "d" }, false,
            { { "b" }, {} }, { "d" }, {} },
        { "a dropped key goes under deletes", { "a", "b" }, { "b", "d" }, true, { { "b" }, {} }, { "d" },
            { "a", "b" } },
        { "a dropped but kept key stays", { "a", "b" }, { "b", "d" }, true, { { "b" }, { "b" } }, { "d" }, { "a" } },
        { "a kept key is still replaced by its server row", { "a" }, { "a" }, true, { {}, { "a" } }, { "a" }, { "a" } },
    };
    for (const auto &c : cases) {
        const auto plan = planServerListReplacement(
            stored(c.storedIds), [](const StoredRow &r) { return r.serverId; }, server(c.serverIds),
            [](const ServerRow &r) { return r.id; }, c.allowDelete, c.keys);

        QStringList written;
        for (const ServerRow &row : plan.serverRowsToWrite)
            written.append(row.id);
        QStringList deleted;
        for (const StoredRow &row : plan.localRowsToDelete)
            deleted.append(row.serverId);
        // The lists are compared in order: written rows follow the server list (d, b), deleted
        // rows follow the stored list (a, b, c).
        EXPECT_EQ(written, c.written) << c.name;
        EXPECT_EQ(deleted, c.deleted) << c.name;
    }
}

} // namespace
