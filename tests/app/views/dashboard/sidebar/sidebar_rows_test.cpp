/*
 * Checks how the sidebar's rows are worked out from plain values, with no QML or window.
 * `sidebarRows` turns a `SidebarInputs` into the fixed entries followed by the folders, and the
 * tests look at order, selection and badges in turn. The chat badge is made in a step of its own:
 * `chatCountLabel` turns a chat summary into text, and that text goes into the inputs as it is.
 */
#include "app/services/chat/all_chats_summary.h"
#include "app/views/dashboard/sidebar/sidebar_model.h"
#include "platform/state/container.h"

#include <gtest/gtest.h>

#include <QHash>

namespace tavoni {
namespace {

using Kind = SidebarRow::Kind;

Folder folder(const char *id, const char *name, bool isDefault = false)
{
    Folder folder;
    folder.id = QString::fromUtf8(id);
    folder.name = QString::fromUtf8(name);
    folder.isDefault = isDefault;
    return folder;
}

// The counts are left at their defaults, as order and selection do not need them; the badge test
// fills them in itself.
SidebarInputs inputs(const char *view, DashboardPane pane)
{
    SidebarInputs in;
    in.folders = { folder("f-default", "강의함", true), folder("f1", "해부학") };
    in.view = QString::fromUtf8(view);
    in.pane = pane;
    return in;
}

/// The labels of the selected entries.
QStringList selected(const QList<SidebarRow> &rows)
{
    QStringList labels;
    for (const SidebarRow &row : rows) {
        if (row.selected)
            labels.append(row.label);
    }
    return labels;
}

TEST(SidebarRows, theEntriesComeInTheirOrderThenOnePerFolderInTheListsOrder)
{
    const QList<SidebarRow> rows = sidebarRows(inputs("all", DashboardPane::lectures));
    // Label, icon and folder id are joined so that one comparison covers all three. The four fixed
    // entries end in a bare slash because they belong to no folder.
    QStringList shown;
    for (const SidebarRow &row : rows)
        shown.append(row.label + QLatin1Char('/') + row.icon + QLatin1Char('/') + row.folderId);
    EXPECT_EQ(shown,
        QStringList({ "전체 목록/library/", "전체 채팅/chats/", "통합 채팅/unifiedChat/", "휴지통/trash/",
            "강의함/defaultFolder/f-default", "해부학/folder/f1" }));
    // Four fixed entries come first, so the folders start at index 4.
    EXPECT_TRUE(rows[4].isDefault);
    EXPECT_FALSE(rows[5].isDefault);
}

TEST(SidebarRows, theSelectedEntryFollowsThePaneAndOnTheListPaneTheView)
{
    // The pane decides first: off the list pane, its own entry is selected whatever the view says,
    // so f1 under the trash pane selects only the trash. On the list pane the view decides, and a
    // view without an entry, such as "recent", selects nothing.
    const struct
    {
        const char *name;
        const char *view;
        DashboardPane pane;
        QStringList selected;
    } cases[] = {
        { "all lectures on the list pane", "all", DashboardPane::lectures, { "전체 목록" } },
        { "another pane shows while the view is all", "all", DashboardPane::allChats, { "전체 채팅" } },
        { "the unified chat", "f1", DashboardPane::unifiedChat, { "통합 채팅" } },
        { "the trash pane", "all", DashboardPane::trash, { "휴지통" } },
        { "a folder by its id", "f1", DashboardPane::lectures, { "해부학" } },
        { "the default folder", "f-default", DashboardPane::lectures, { "강의함" } },
        { "a folder while another pane shows", "f1", DashboardPane::trash, { "휴지통" } },
        { "recent has no entry", "recent", DashboardPane::lectures, {} },
        { "the trash view has no entry of its own", "trash", DashboardPane::lectures, {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(selected(sidebarRows(inputs(c.view, c.pane))), c.selected) << c.name;
}

TEST(SidebarRows, countBadgesShowOnlyAboveZero)
{
    SidebarInputs in = inputs("all", DashboardPane::lectures);
    const QHash<QString, int> counts { { "f-default", 0 }, { "f1", 7 } };
    // The hash is captured by reference, so it has to be alive whenever `sidebarRows` runs on
    // these inputs.
    in.folderLectureCount = [&counts](const Folder &folder) { return counts.value(folder.id); };
    in.chatCount = QStringLiteral("12+");
    const struct
    {
        int allCount;
        // One badge per row in row order: the four fixed entries, then f-default and f1. The
        // default folder's 0 gives an empty badge, just as a total of 0 does, while the unified
        // chat and the trash have no count to show.
        QStringList badges;
    } cases[] = {
        { 0, { "", "12+", "", "", "", "7" } },
        { 31, { "31", "12+", "", "", "", "7" } },
    };
    for (const auto &c : cases) {
        in.allLectureCount = c.allCount;
        QStringList badges;
        for (const SidebarRow &row : sidebarRows(in))
            badges.append(row.badge);
        EXPECT_EQ(badges, c.badges) << c.allCount;
    }
}

// A summary with fixed answers, so that combinations such as "not loaded, yet 12 items" can be
// tried directly.
class FakeChats final : public AllChatsSummary
{
public:
    FakeChats(bool loaded, int items, bool more)
        : m_loaded(loaded)
        , m_items(items)
        , m_more(more)
    {
    }
    bool loaded() const override { return m_loaded; }
    int itemCount() const override { return m_items; }
    bool hasMore() const override { return m_more; }

private:
    bool m_loaded;
    int m_items;
    bool m_more;
};

TEST(SidebarRows, theChatCountShowsOnceLoadedWithAPlusWhileTheServerHasMore)
{
    // Not being loaded wins over any count, and zero items give no label even when the server has
    // more, so "0+" does not appear. Otherwise the plus depends only on `more`: 12 items read
    // "12+" or "12".
    const struct
    {
        bool loaded;
        int items;
        bool more;
        const char *label;
    } cases[] = {
        { true, 12, true, "12+" },
        { true, 12, false, "12" },
        { true, 1, false, "1" },
        { false, 12, true, "" },
        { true, 0, false, "" },
        { true, 0, true, "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(chatCountLabel(FakeChats(c.loaded, c.items, c.more)), QString::fromUtf8(c.label))
            << c.loaded << " " << c.items << " " << c.more;
}

TEST(SidebarRows, theRunsChatListNeverLoadsUntilChatsAreRead)
{
    // No override is given, so the summary read here is the provider's own, and its label has to
    // be empty.
    state::Container container;
    EXPECT_EQ(chatCountLabel(*container.read(allChatsSummaryProvider)), QString());
}

} // namespace
} // namespace tavoni
