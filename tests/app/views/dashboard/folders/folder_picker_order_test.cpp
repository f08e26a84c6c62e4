/*
 * Checks the order in which folders are listed: by recent lectures, with newly created folders
 * moved up, and with an order that is held once it is known. The first two are table tests over
 * free functions; each reduces the folders it gets back to their ids and compares those with the
 * expected list. The last two run one FrozenFolderOrder through several calls, since what a later
 * call returns depends on what an earlier one remembered.
 */
#include "app/views/dashboard/folders/folder_picker_order.h"

#include "tests/app/views/dashboard/folders/folder_cards.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

namespace tavoni {
namespace {

using test::day;
using test::folder;
using test::lecture;
using test::today;

QStringList ids(const QList<Folder> &folders)
{
    QStringList ids;
    for (const Folder &folder : folders)
        ids.append(folder.id);
    return ids;
}

// Default, A (newest lecture yesterday), B (none), C (newest today), in the server's order with the default last.
const QList<Folder> listed { folder("A"), folder("B"), folder("C"), folder("D", true) };
// The last two lectures are newer than the rest but have no folder in the list, one without a
// folder id and one with an unknown id, so they must not move anything. C has an old lecture and
// one from today, and its newest counts: C comes before A, whose newest is from yesterday.
const QList<Lecture> lectures { lecture("A", today - day), lecture("C", today - 3 * day), lecture("C", today),
    lecture("A", today - 2 * day), lecture(nullptr, today + day), lecture("gone", today + day) };

struct RecentCase
{
    const char *name;
    QList<Folder> folders;
    QList<Lecture> lectures;
    QStringList expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the bytes of the struct.
void PrintTo(const RecentCase &c, std::ostream *os)
{
    *os << c.name;
}

class RecentUseOrder : public testing::TestWithParam<RecentCase>
{
};

TEST_P(RecentUseOrder, putsTheDefaultFirstThenTheNewestLectureFirst)
{
    EXPECT_EQ(ids(orderFoldersByRecentUse(GetParam().folders, GetParam().lectures)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecentUseOrder,
    testing::Values(RecentCase { "todayBeforeYesterdayBeforeNone", listed, lectures, { "D", "C", "A", "B" } },
        RecentCase { "noLecturesKeepsTheListOrderAfterTheDefault", listed, {}, { "D", "A", "B", "C" } },
        RecentCase { "foldersWithoutLecturesKeepTheirOrder", { folder("X"), folder("Y"), folder("Z") },
            { lecture("Z", today) }, { "Z", "X", "Y" } },
        RecentCase { "aDefaultWithoutLecturesStillLeads", { folder("A"), folder("D", true) }, { lecture("A", today) },
            { "D", "A" } }),
    [](const auto &info) { return std::string(info.param.name); });

struct PlaceCase
{
    const char *name;
    QList<Folder> folders;
    QStringList createdIds;
    QStringList expected;
};

void PrintTo(const PlaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlaceCreated : public testing::TestWithParam<PlaceCase>
{
};

// The created folders follow the order of createdIds, not of the list: D, A, N1, N2 with N2, N1
// created gives D, N2, N1, A.
TEST_P(PlaceCreated, movesTheCreatedFoldersRightAfterTheDefault)
{
    EXPECT_EQ(ids(placeCreatedAfterDefault(GetParam().folders, GetParam().createdIds)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceCreated,
    testing::Values(
        PlaceCase { "nothingCreated", { folder("D", true), folder("A"), folder("N") }, {}, { "D", "A", "N" } },
        PlaceCase { "oneCreatedAtTheEnd", { folder("D", true), folder("A"), folder("N") }, { "N" }, { "D", "N", "A" } },
        PlaceCase { "newestFirst", { folder("D", true), folder("A"), folder("N1"), folder("N2") }, { "N2", "N1" },
            { "D", "N2", "N1", "A" } },
        PlaceCase { "afterTheFirstDefaultOnly", { folder("A"), folder("D", true), folder("E", true), folder("N") },
            { "N" }, { "A", "D", "N", "E" } },
        PlaceCase { "noDefaultPutsThemFirst", { folder("A"), folder("N") }, { "N" }, { "N", "A" } },
        PlaceCase { "aCreatedIdNotListedIsSkipped", { folder("D", true), folder("A") }, { "gone" }, { "D", "A" } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FrozenFolderOrder, staysWhileALectureIsAddedAndPutsLaterFoldersLast)
{
    FrozenFolderOrder order;
    EXPECT_EQ(ids(order.order(listed, lectures, true)), (QStringList { "D", "C", "A", "B" }));

    QList<Lecture> withNewInB = lectures;
    // By recent use B would now come right after D, so the unchanged result shows that the order
    // is held.
    withNewInB.append(lecture("B", today + 2 * day));
    EXPECT_EQ(ids(order.order(listed, withNewInB, true)), (QStringList { "D", "C", "A", "B" }));

    const QList<Folder> changed { folder("N"), folder("B"), folder("C"), folder("D", true) };
    EXPECT_EQ(ids(order.order(changed, withNewInB, true)), (QStringList { "D", "C", "B", "N" }))
        << "A deleted elsewhere is skipped; N made elsewhere comes last";
    // A returns between C and B, so the call without A did not erase its place, and N stays behind
    // them though this list has it second.
    const QList<Folder> withBoth { folder("A"), folder("N"), folder("B"), folder("C"), folder("D", true) };
    EXPECT_EQ(ids(order.order(withBoth, withNewInB, true)), (QStringList { "D", "C", "A", "B", "N" }))
        << "a folder listed again keeps its remembered place";
}

TEST(FrozenFolderOrder, followsTheLecturesUntilBothListsAreKnown)
{
    FrozenFolderOrder order;
    // With false the result is not kept: the default leads and the list order follows, yet the
    // next call is still free to sort by the lectures.
    EXPECT_EQ(ids(order.order(listed, {}, false)), (QStringList { "D", "A", "B", "C" }));
    EXPECT_EQ(ids(order.order(listed, lectures, true)), (QStringList { "D", "C", "A", "B" }));
}

} // namespace
} // namespace tavoni
