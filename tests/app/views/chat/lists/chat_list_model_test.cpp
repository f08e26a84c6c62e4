/*
 * Checks which change signals the chat list model sends when its entries are replaced. Every case
 * fills a new model with rows a and b plus the trailing extra entry, then sets a second list and
 * counts resets and inserted rows.
 */
#include "app/views/chat/lists/chat_list_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

QList<ChatListEntry> entriesOf(const QStringList &ids)
{
    QList<ChatListEntry> entries;
    for (const QString &id : ids) {
        ChatListEntry entry;
        entry.conversation.id = id;
        entry.conversation.title = id;
        entries.append(entry);
    }
    return entries;
}

TEST(ChatListModelTest, a_further_page_is_inserted_after_the_shown_rows_and_anything_else_starts_over)
{
    const struct
    {
        const char *what;
        QStringList next;
        bool reset;
        int inserted;
    } cases[] = {
        { "a further page", { "a", "b", "c", "d" }, false, 2 },
        { "the same rows", { "a", "b" }, false, 0 },
        { "a new first row", { "z", "a", "b" }, true, 0 },
        { "fewer rows", { "a" }, true, 0 },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ChatListModel model;
        model.setEntries(entriesOf({ "a", "b" }));
        model.setTrailing(true);
        // The spies are attached after the first fill, so they count only what the second
        // setEntries() sends.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

        model.setEntries(entriesOf(testCase.next));

        EXPECT_EQ(resets.count(), testCase.reset ? 1 : 0);
        // rowsInserted carries the first and last new row, both inclusive: going from a, b to a,
        // b, c, d gives 2 and 3, so 3 - 2 + 1 = 2.
        const int inserted = inserts.isEmpty() ? 0 : inserts.first().at(2).toInt() - inserts.first().at(1).toInt() + 1;
        EXPECT_EQ(inserted, testCase.inserted);
        // rowCount() includes the trailing entry while entries() does not: four conversations make
        // five rows.
        ASSERT_EQ(model.rowCount(), testCase.next.size() + 1) << "the extra entry stays last";
        for (int row = 0; row < testCase.next.size(); ++row)
            EXPECT_EQ(model.entries()[row].conversation.id, testCase.next[row]);
    }
}

} // namespace
} // namespace tavoni
