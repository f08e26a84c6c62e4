/*
 * Checks that ValueListModel turns a new list into the expected insert, remove, change or reset
 * signals. Lists are written as short texts such as "a=1 b=2" and parsed into items; a Follower
 * then logs the signals and rebuilds the rows from them alone. Comparing its copy with the new
 * list shows that the signals are enough for a view to stay right, which the log by itself would
 * not prove.
 */
#include "app/widgets/value_list_model.h"
#include "tests/support/qt_printers.h"

#include <QAbstractItemModelTester>
#include <QStringList>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

/// A row "k=v": `k` names the item, `v` is its data.
struct Item
{
    QString key;
    int value = 0;

    friend bool operator==(const Item &, const Item &) = default;
};

QList<Item> itemsOf(const QString &text)
{
    QList<Item> items;
    // Skipping empty parts makes the text "" an empty list. Every other part needs its "=", since
    // pair[1] is read without a check.
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList pair = part.split(QLatin1Char('='));
        items.append({ pair[0], pair[1].toInt() });
    }
    return items;
}

QString textOf(const QList<Item> &items)
{
    QStringList parts;
    for (const Item &item : items)
        parts << item.key + QLatin1Char('=') + QString::number(item.value);
    return parts.join(QLatin1Char(' '));
}

/// The signals a model sends as text, and the rows a view has that follows only them.
struct Follower
{
    explicit Follower(ValueListModel<Item> &model)
    {
        // Starts from the rows the model already has; from here on the copy changes only inside
        // the signal handlers.
        seen = model.rows();
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) {
            log << QStringLiteral("insert %1-%2").arg(first).arg(last);
            // Reads the new rows from the model while the signal is being handled, so the model
            // must hold them before it announces them. Rows outside the range are left alone, and
            // a change to them has to come with its own signal.
            for (int i = first; i <= last; ++i)
                seen.insert(i, model.rows()[i]);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex &, int first, int last) {
            log << QStringLiteral("remove %1-%2").arg(first).arg(last);
            seen.remove(first, last - first + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &a, const QModelIndex &b) {
            log << QStringLiteral("change %1-%2").arg(a.row()).arg(b.row());
            for (int i = a.row(); i <= b.row(); ++i)
                seen[i] = model.data(model.index(i), ValueListModel<Item>::ValueRole).value<Item>();
        });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] {
            log << QStringLiteral("reset");
            seen = model.rows();
        });
    }

    QStringList log;
    QList<Item> seen;
};

TEST(ValueListModelTest, ANewListArrivesAsTheSmallestChangeThatLeadsToIt)
{
    // With "a=1 b=2" becoming "a=5 b=2 c=3", the row c is inserted at 2 first and the new data of
    // row 0 follows, so positions in a change refer to the list at its new length. Where one block
    // gives way to another, as b does to c between a and d, neither an insert nor a remove alone
    // leads to the new list, and a reset is expected.
    const struct
    {
        const char *name;
        const char *before;
        const char *after;
        QStringList log;
        /// Rows known by their place rather than by their key.
        bool byPlace = false;
    } cases[] = {
        { "the same list", "a=1 b=2 c=3", "a=1 b=2 c=3", {} },
        { "one row's data", "a=1 b=2 c=3", "a=1 b=9 c=3", { "change 1-1" } },
        { "neighbours' data at once", "a=1 b=2 c=3 d=4", "a=1 b=8 c=9 d=4", { "change 1-2" } },
        { "two apart", "a=1 b=2 c=3", "a=7 b=2 c=9", { "change 0-0", "change 2-2" } },
        { "appended", "a=1 b=2", "a=1 b=2 c=3 d=4", { "insert 2-3" } },
        { "put in between", "a=1 c=3", "a=1 b=2 c=3", { "insert 1-1" } },
        { "from nothing", "", "a=1 b=2", { "insert 0-1" } },
        { "taken from between", "a=1 b=2 c=3 d=4", "a=1 d=4", { "remove 1-2" } },
        { "all gone", "a=1 b=2", "", { "remove 0-1" } },
        { "added while another changed", "a=1 b=2", "a=5 b=2 c=3", { "insert 2-2", "change 0-0" } },
        { "reordered", "a=1 b=2 c=3", "a=1 c=3 b=2", { "reset" } },
        { "one block for another", "a=1 b=2 d=4", "a=1 c=3 d=4", { "reset" } },
        { "by place: longer", "a=1 b=2", "x=1 b=2 c=3", { "insert 2-2", "change 0-0" }, true },
        { "by place: other data, shorter", "a=1 b=2 c=3", "a=1 b=5", { "remove 2-2", "change 1-1" }, true },
    };
    for (const auto &c : cases) {
        ValueListModel<Item> model("item");
        // Watches the model's calls and signals for breaches of the item model contract while the
        // rows change, and reports them as warnings.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setRows(itemsOf(QString::fromLatin1(c.before)));
        // Attached after the first setRows, so the log holds only the signals of the step from
        // before to after.
        Follower follower(model);

        const QList<Item> next = itemsOf(QString::fromLatin1(c.after));
        // Without a comparison function rows are matched by position, so x=1 in place of a=1 is
        // new data for row 0 and not another item.
        if (c.byPlace)
            model.setRows(next);
        else
            model.setRows(next, [](const Item &a, const Item &b) { return a.key == b.key; });

        EXPECT_EQ(follower.log, c.log) << c.name;
        EXPECT_EQ(textOf(model.rows()), QString::fromLatin1(c.after)) << c.name;
        EXPECT_EQ(textOf(follower.seen), QString::fromLatin1(c.after)) << c.name << ": a view following the signals";
    }
}

} // namespace
} // namespace tavoni
