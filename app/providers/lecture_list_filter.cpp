/*
 * Picks the cards the dashboard shows and counts those of the sidebar. Search text and card texts
 * pass through the same normalisation before they are compared, and the folder test is shared by
 * the list and the folder counts. The input list is not changed; filtering collects copies and
 * hands them to the sort.
 */
#include "app/providers/lecture_list_filter.h"

#include <algorithm>

namespace tavoni {

namespace {

/// The text without any white space, Unicode's included (a search typed with an ideographic space still finds the
/// title), in lower case.
QString searchKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    // Spaces between words go too, not just those at the ends.
    for (const QChar c : text) {
        if (!c.isSpace())
            key.append(c);
    }
    return key.toLower();
}

// The key must already have gone through searchKey; filterLectures does that once for the whole
// list.
bool matchesKey(const Lecture &card, const QString &key)
{
    return searchKey(card.title).contains(key) || (card.listGist && searchKey(*card.listGist).contains(key));
}

} // namespace

std::optional<QString> folderOfView(const QString &view)
{
    if (view.isEmpty() || view == SidebarView::all || view == SidebarView::recent || view == SidebarView::trash)
        return std::nullopt;
    return view;
}

bool lectureMatchesSearch(const Lecture &card, const QString &search)
{
    const QString key = searchKey(search);
    return key.isEmpty() || matchesKey(card, key);
}

bool filedInFolder(const Lecture &card, const QString &folderId, bool defaultFolder)
{
    // A folder id of its own decides alone, even when the default folder is asked about; an empty
    // id counts as none.
    if (card.folderId && !card.folderId->isEmpty())
        return *card.folderId == folderId;
    return defaultFolder && !card.isLocalCard();
}

QList<Lecture> filterLectures(
    const QList<Lecture> &cards, const QString &view, bool defaultFolder, const QString &search, LectureSort sort)
{
    if (view == SidebarView::trash)
        return {};
    const QString key = searchKey(search);
    const bool everyFolder = view == SidebarView::all || view == SidebarView::recent;
    // Nothing to filter out, so the cards go straight to the sort.
    if (key.isEmpty() && everyFolder)
        return applyLectureSort(cards, sort);
    QList<Lecture> shown;
    for (const Lecture &card : cards) {
        if (!everyFolder && !filedInFolder(card, view, defaultFolder))
            continue;
        if (!key.isEmpty() && !matchesKey(card, key))
            continue;
        shown.append(card);
    }
    return applyLectureSort(std::move(shown), sort);
}

// Uses the same test as filterLectures, so the count equals the length of that folder's list while
// no search is typed.
int folderLectureCount(const QList<Lecture> &cards, const QString &folderId, bool defaultFolder)
{
    return int(std::count_if(
        cards.begin(), cards.end(), [&](const Lecture &card) { return filedInFolder(card, folderId, defaultFolder); }));
}

int allLectureCount(const QList<Lecture> &cards)
{
    return int(cards.size());
}

} // namespace tavoni
