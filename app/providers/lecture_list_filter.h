#pragma once

#include "app/models/lecture.h"
#include "app/providers/lecture_sort.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

// What the dashboard makes of the lecture list: the cards of the chosen sidebar view that match the search, in
// the chosen order, and the counts the sidebar shows beside its items.

/// The sidebar's views besides the folders, whose views are their ids.
namespace SidebarView {
inline const QString all = QStringLiteral("all");
inline const QString recent = QStringLiteral("recent");
inline const QString trash = QStringLiteral("trash");
} // namespace SidebarView

/// The folder `view` shows; none for the views that are not a folder.
std::optional<QString> folderOfView(const QString &view);

/// Whether the card's title or one-line gist contains the search, both compared without white space and letter
/// case ("세포 주기" finds "세포주기 정리"); a search without any other character matches every card.
bool lectureMatchesSearch(const Lecture &card, const QString &search);

/// Whether the card is filed in the folder. The account's default folder ("강의함") also holds the lectures the
/// server keeps in no folder, as a lecture filed without a choice is; a local card, not on the server yet, is in no
/// folder.
bool filedInFolder(const Lecture &card, const QString &folderId, bool defaultFolder);

/// The cards the dashboard shows for `view`: those matching `search` (when it holds more than white space), all of
/// them for "all" and "recent", none for "trash" (the trash has its own list), else those filed in the folder
/// `view` (`defaultFolder` when it is the account's default one); sorted by `sort`.
QList<Lecture> filterLectures(
    const QList<Lecture> &cards, const QString &view, bool defaultFolder, const QString &search, LectureSort sort);

/// The cards filed in the folder; the search plays no part.
int folderLectureCount(const QList<Lecture> &cards, const QString &folderId, bool defaultFolder);
/// Every card, local upload cards included; the search plays no part.
int allLectureCount(const QList<Lecture> &cards);

} // namespace tavoni
