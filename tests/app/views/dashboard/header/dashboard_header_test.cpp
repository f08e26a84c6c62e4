/*
 * Checks three pure rules of the dashboard header: the title for a view, the width of the search
 * field and the entries of the sort menu. Each test calls the rule directly and builds no QML
 * scene. Widths and titles come from tables, while the sort entries are joined into name and label
 * pairs so that one comparison covers both content and order.
 */
#include "app/views/dashboard/header/dashboard_header.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

Folder folder(const char *id, const char *name, bool isDefault = false)
{
    Folder folder;
    folder.id = QString::fromUtf8(id);
    folder.name = QString::fromUtf8(name);
    folder.isDefault = isDefault;
    return folder;
}

TEST(DashboardHeader, theTitleNamesTheViewAndFallsBackToAllLectures)
{
    // Two folders carry the ids of the fixed views, so the table shows that the fixed title wins
    // over a folder's name.
    const QList<Folder> folders { folder("f-default", "강의함", true), folder("f1", "해부학"),
        folder("trash", "이름이 trash인 폴더"), folder("all", "이름이 all인 폴더") };
    const struct
    {
        const char *view;
        const char *title;
    } cases[] = {
        { "all", "전체 강의" },
        { "trash", "휴지통" },
        { "f1", "해부학" },
        { "f-default", "강의함" },
        // A folder deleted meanwhile, and the view without a title of its own.
        { "f-deleted", "전체 강의" },
        { "recent", "전체 강의" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(dashboardHeaderTitle(QString::fromUtf8(c.view), folders), QString::fromUtf8(c.title)) << c.view;
    EXPECT_EQ(dashboardHeaderTitle(QStringLiteral("f1"), {}), QStringLiteral("전체 강의"));
}

TEST(DashboardHeader, theSearchFieldTakesThirtyPercentOfTheHeaderWithin120And220)
{
    // The wide layout hands the window width less the sidebar and its divider.
    constexpr double besideSidebar = 261;
    // The middle cases sit at the limits: 30 % of 400 is exactly 120, and 30 % of 733.3 is 219.99,
    // just below the upper one.
    const struct
    {
        std::optional<double> availableWidth;
        double width;
    } cases[] = {
        { 1000 - besideSidebar, 220 }, // 221.7 clamped
        { 600 - besideSidebar, 120 }, // 101.7 clamped
        { 500, 150 }, { 400, 120 }, { 733.3, 219.99 }, { 0, 120 }, { std::nullopt, 220 }, // counted as 1000 px
    };
    for (const auto &c : cases)
        EXPECT_NEAR(searchFieldWidth(c.availableWidth), c.width, 1e-9) << c.availableWidth.value_or(-1);
}

TEST(DashboardHeader, theSortMenuOffersTheOrdersInTheirOrderWithTheirLabels)
{
    QStringList shown;
    for (const LectureSortEntry &entry : DashboardHeaderRules::sortEntries())
        shown.append(entry.name + QLatin1Char('=') + entry.label);
    EXPECT_EQ(shown, QStringList({ "newest=최신순", "oldest=오래된 순", "title=이름순", "lastOpened=최근에 연 순" }));
}

} // namespace
} // namespace tavoni
