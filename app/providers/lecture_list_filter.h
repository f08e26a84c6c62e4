#pragma once

#include "app/models/lecture.h"
#include "app/providers/lecture_sort.h"

#include <QList>
#include <QString>

namespace tavoni {

// What the dashboard makes of the lecture list: the cards of the chosen sidebar view that match the search, in
// the chosen order, and the counts the sidebar shows beside its items.

/// The sidebar's views besides the folders, whose views are their ids.
namespace SidebarView {
inline const QString all = QStringLiteral("all");
inline const QString recent = QStringLiteral("recent");
inline const QString trash = QStringLiteral("trash");
} // namespace SidebarView

/// Whether the card's title or one-line gist contains the search, both compared without white space and letter
/// case ("세포 주기" finds "세포주기 정리"); a search without any other character matches every card.
bool lectureMatchesSearch(const Lecture &card, const QString &search);

/// The cards the dashboard shows for `view`: those matching `search` (when it holds more than white space), all of
/// them for "all" and "recent", none for "trash" (the trash has its own list), else those in the folder `view`;
/// sorted by `sort`.
QList<Lecture> filterLectures(
    const QList<Lecture> &cards, const QString &view, const QString &search, LectureSort sort);

/// The cards filed in the folder; the search plays no part.
int folderLectureCount(const QList<Lecture> &cards, const QString &folderId);
/// Every card, local upload cards included; the search plays no part.
int allLectureCount(const QList<Lecture> &cards);

} // namespace tavoni
