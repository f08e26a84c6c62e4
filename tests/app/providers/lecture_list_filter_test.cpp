/*
 * Checks how the dashboard's list is made from the lecture cards by view, search text and sort
 * order, how folders are counted, and how the view and the search react to a change of user.
 * Sorting, matching, filtering and counting are plain functions called on hand-built cards. The
 * remembered sort order, the view and the search text live in notifiers read from a container,
 * where the search is handed the sidebar notifier it follows. Card times are offsets from one
 * fixed instant, so the orders do not depend on the clock.
 */
#include "app/navigation/auth_state_source.h"
#include "app/providers/lecture_list_filter.h"
#include "app/providers/lecture_list_view.h"
#include "app/providers/lecture_sort.h"
#include "platform/state/container.h"
#include "tests/doubles/memory_preferences.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

const time::Instant now = time::Instant::fromSeconds(1760000000);

// The origin keeps its default value, and the filter and the counts below treat such a card as one
// from the server.
Lecture card(const char *id, const char *title, time::Instant createdAt = now,
    std::optional<QString> folderId = std::nullopt, std::optional<time::Instant> lastAccessedAt = std::nullopt)
{
    Lecture lecture;
    lecture.id = QString::fromUtf8(id);
    lecture.title = QString::fromUtf8(title);
    lecture.createdAt = createdAt;
    lecture.folderId = std::move(folderId);
    lecture.lastAccessedAt = lastAccessedAt;
    return lecture;
}

/// An upload on this computer that the server has not taken yet.
Lecture localCard(const char *id, const char *title, time::Instant createdAt = now)
{
    // Like a server card in no folder, this one has no folder id; its origin alone keeps it out of
    // the default folder.
    Lecture lecture = card(id, title, createdAt);
    lecture.origin = LectureCardOrigin::local;
    return lecture;
}

QStringList idsOf(const QList<Lecture> &cards)
{
    QStringList ids;
    for (const Lecture &lecture : cards)
        ids.append(lecture.id);
    return ids;
}

TEST(LectureSort, eachOrderArrangesTheCardsAndLeavesTheInputAlone)
{
    // The input order differs from all four expected orders, so a sort that does nothing fails
    // every case. The card "never-old" has the title "zebra", which is why it comes last by title
    // although its id would not put it there.
    const QList<Lecture> cards {
        card("apple", "apple", now - 48h, std::nullopt, now - 24h),
        card("cherry", "cherry", now - 24h),
        card("Banana", "Banana", now - 72h, std::nullopt, now - 1h),
        card("never-old", "zebra", now - 96h),
    };
    const struct
    {
        LectureSort sort;
        QStringList ids;
    } cases[] = {
        { LectureSort::newest, { "cherry", "apple", "Banana", "never-old" } },
        { LectureSort::oldest, { "never-old", "Banana", "apple", "cherry" } },
        // Latin letter case does not count.
        { LectureSort::title, { "apple", "Banana", "cherry", "never-old" } },
        // Opened an hour ago, then yesterday; never-opened ones after them, newest first.
        { LectureSort::lastOpened, { "Banana", "apple", "cherry", "never-old" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsOf(applyLectureSort(cards, c.sort)), c.ids) << lectureSortName(c.sort).toStdString();
    EXPECT_EQ(idsOf(cards), QStringList({ "apple", "cherry", "Banana", "never-old" }));
}

TEST(LectureSort, theStoredOrderIsRestoredAndEveryChoiceIsRemembered)
{
    // The stored name must match exactly. A prefixed or unknown name falls back to newest, just as
    // a missing one does.
    const struct
    {
        std::optional<QString> stored;
        LectureSort restored;
    } cases[] = {
        { QStringLiteral("title"), LectureSort::title },
        { QStringLiteral("lastOpened"), LectureSort::lastOpened },
        { QStringLiteral("LectureSort.title"), LectureSort::newest },
        { QStringLiteral("alphabetical"), LectureSort::newest },
        { std::nullopt, LectureSort::newest },
    };
    for (const auto &c : cases) {
        prefs::MemoryPreferences preferences;
        if (c.stored)
            preferences.setString(QStringLiteral("lecture_sort"), *c.stored);
        state::Overrides overrides;
        state::Container container(std::move(withLectureSortPreferences(overrides, preferences)));
        // The notifier takes its first state from the preferences, so the stored value has to be
        // in place before this read.
        LectureSortNotifier *sort = container.read(lectureSortProvider);
        EXPECT_EQ(sort->state(), c.restored) << c.stored.value_or(QStringLiteral("(none)")).toStdString();

        sort->set(QStringLiteral("oldest"));
        EXPECT_EQ(sort->state(), LectureSort::oldest);
        EXPECT_EQ(preferences.getString(QStringLiteral("lecture_sort")), QStringLiteral("oldest"));
        // An unknown name is ignored: the order chosen just before stays in force.
        sort->set(QStringLiteral("unknown"));
        EXPECT_EQ(sort->state(), LectureSort::oldest);
    }
}

TEST(LectureSearch, theSearchIgnoresWhiteSpaceAndLetterCaseAndAlsoReadsTheGist)
{
    Lecture withGist = card("gist", "생물학 3주차");
    withGist.listGist = QStringLiteral("세포 분열과 유사 분열의 단계");
    // White space in the search is dropped before matching, including a tab, a line break and the
    // wide space U+3000, so "세포 주기" finds "세포주기 정리". A search made of white space alone has
    // nothing left to match and accepts the card.
    const struct
    {
        const char *title;
        const char *search;
        bool matches;
    } cases[] = {
        { "세포주기 정리", "세포 주기", true },
        { "ai강의 노트", "AI 강의", true },
        { "ai강의 노트", "  ", true },
        { "ai강의 노트", "", true },
        { "ai강의 노트", "\u3000AI\t강의\n", true },
        { "ai강의 노트", "AI 실습", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(lectureMatchesSearch(card("t", c.title), QString::fromUtf8(c.search)), c.matches) << c.search;
    // The gist has a space inside "유사 분열", so this match needs white space removed from the card's
    // text too. The last check uses the same title without a gist, which shows that the match came
    // from the gist.
    EXPECT_TRUE(lectureMatchesSearch(withGist, QStringLiteral("유사분열")));
    EXPECT_FALSE(lectureMatchesSearch(withGist, QStringLiteral("감수분열")));
    EXPECT_FALSE(lectureMatchesSearch(card("no-gist", "생물학 3주차"), QStringLiteral("유사분열")));
}

TEST(LectureListFilter, theViewTheSearchAndTheOrderTogetherMakeTheDashboardList)
{
    // The ages run from the local upload made now to n1 at five hours, so newest first reads
    // pending:media_1, b1, a2, a1, d1, n1.
    const QList<Lecture> cards {
        card("a1", "세포주기 정리", now - 3h, QStringLiteral("folder-a")),
        card("a2", "유전학 개론", now - 2h, QStringLiteral("folder-a")),
        card("b1", "세포 호흡", now - 1h, QStringLiteral("folder-b")),
        card("d1", "기본 폴더의 강의", now - 4h, QStringLiteral("folder-default")),
        card("n1", "폴더 없이 올린 강의", now - 5h),
        localCard("pending:media_1", "녹음 중인 강의", now),
    };
    // The recent view holds the same cards as the full one and follows the chosen order. The trash
    // and a folder that no card names give an empty list instead of falling back to all cards.
    const struct
    {
        QString view;
        // Tells the filter that the id in view is the default folder; the id alone does not show
        // it.
        bool defaultFolder;
        const char *search;
        LectureSort sort;
        QStringList ids;
    } cases[] = {
        { SidebarView::all, false, "", LectureSort::newest, { "pending:media_1", "b1", "a2", "a1", "d1", "n1" } },
        { SidebarView::recent, false, "", LectureSort::oldest, { "n1", "d1", "a1", "a2", "b1", "pending:media_1" } },
        { SidebarView::all, false, "세포", LectureSort::oldest, { "a1", "b1" } },
        { SidebarView::all, false, "   ", LectureSort::oldest, { "n1", "d1", "a1", "a2", "b1", "pending:media_1" } },
        { SidebarView::trash, false, "", LectureSort::newest, {} },
        { SidebarView::trash, false, "세포", LectureSort::newest, {} },
        { QStringLiteral("folder-a"), false, "", LectureSort::newest, { "a2", "a1" } },
        // A folder with a search keeps only the folder's cards that match.
        { QStringLiteral("folder-a"), false, "세포 주기", LectureSort::newest, { "a1" } },
        { QStringLiteral("folder-gone"), false, "", LectureSort::newest, {} },
        // The default folder also holds what the server keeps in no folder, never an upload not sent yet.
        { QStringLiteral("folder-default"), true, "", LectureSort::newest, { "d1", "n1" } },
        { QStringLiteral("folder-default"), true, "폴더 없이", LectureSort::newest, { "n1" } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(idsOf(filterLectures(cards, c.view, c.defaultFolder, QString::fromUtf8(c.search), c.sort)), c.ids)
            << c.view.toStdString() << " / " << c.search;
    }
}

TEST(LectureListFilter, theDefaultFolderCountsTheLecturesInNoFolderButALocalUploadCountsUnderNoFolder)
{
    // Here n1 carries an empty folder id instead of an unset one, and it must still count as being
    // in no folder.
    const QList<Lecture> cards {
        card("a1", "세포주기 정리", now, QStringLiteral("folder-a")),
        card("a2", "유전학 개론", now, QStringLiteral("folder-a")),
        card("d1", "기본 폴더의 강의", now, QStringLiteral("folder-default")),
        card("n1", "폴더 없이 올린 강의", now, QString()),
        localCard("pending:media_1", "녹음 중인 강의", now),
    };
    EXPECT_EQ(allLectureCount(cards), 5);
    EXPECT_EQ(folderLectureCount(cards, QStringLiteral("folder-a"), false), 2);
    EXPECT_EQ(folderLectureCount(cards, QStringLiteral("folder-b"), false), 0);
    // Asking for the empty id must not pick up n1, which carries the same empty id.
    EXPECT_EQ(folderLectureCount(cards, QString(), false), 0);
    // Counts d1 and n1. The local upload is left out here, although the total of 5 includes it.
    EXPECT_EQ(folderLectureCount(cards, QStringLiteral("folder-default"), true), 2);
    EXPECT_EQ(folderLectureCount(cards, QStringLiteral("folder-default"), false), 1)
        << "only the default folder takes the lectures in no folder";
}

TEST(LectureListView, aNewUserShowsAllLecturesAgainAndTheSearchEmptiesWithEveryViewChange)
{
    // Declared before the container because the notifiers are given a reference to it, and set
    // before the first read so that user-a is the starting user and not a change.
    AuthStateRelay auth;
    auth.set(AuthPhase::authenticated, QStringLiteral("user-a"));
    state::Container container(
        state::Overrides()
            .with(sidebarViewProvider, [&](state::Ref &ref) { return new SidebarViewNotifier(ref, auth); })
            .with(lectureSearchProvider, [&](state::Ref &ref) {
                return new LectureSearchNotifier(ref, auth, *ref.watch(sidebarViewProvider));
            }));
    SidebarViewNotifier *sidebar = container.read(sidebarViewProvider);
    LectureSearchNotifier *search = container.read(lectureSearchProvider);
    EXPECT_EQ(sidebar->view(), SidebarView::all);

    sidebar->set(QStringLiteral("folder-a"));
    // The trailing space is kept, since the text is held as typed and white space is ignored only
    // when matching.
    search->set(QStringLiteral("세포 "));
    EXPECT_EQ(search->text(), QStringLiteral("세포 "));
    // Switching from one folder to another clears the search.
    sidebar->set(QStringLiteral("folder-b"));
    EXPECT_EQ(search->text(), QString());

    search->set(QStringLiteral("유전"));
    // A phase change of the same user keeps both.
    auth.set(AuthPhase::needsConsent, QStringLiteral("user-a"));
    EXPECT_EQ(sidebar->view(), QStringLiteral("folder-b"));
    EXPECT_EQ(search->text(), QStringLiteral("유전"));

    // A different user id resets both, unlike the phase change above, which kept user-a.
    auth.set(AuthPhase::authenticated, QStringLiteral("user-b"));
    EXPECT_EQ(sidebar->view(), SidebarView::all);
    EXPECT_EQ(search->text(), QString());

    // The view was already "all": the search still empties for the new user.
    search->set(QStringLiteral("물리"));
    // Signing out passes no user id, which counts as a change from user-b. The view does not
    // change here, so the search cannot rely on view changes alone to be emptied.
    auth.set(AuthPhase::unauthenticated);
    EXPECT_EQ(sidebar->view(), SidebarView::all);
    EXPECT_EQ(search->text(), QString());
}

} // namespace
} // namespace tavoni
