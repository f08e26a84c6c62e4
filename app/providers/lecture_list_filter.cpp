#include "app/providers/lecture_list_filter.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavoni {

namespace {

QString searchKey(const QString &text)
{
    // Unicode white space too: a search typed with an ideographic space still finds the title.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString key = text;
    key.remove(whiteSpace);
    return key.toLower();
}

} // namespace

bool lectureMatchesSearch(const Lecture &card, const QString &search)
{
    const QString key = searchKey(search);
    if (key.isEmpty())
        return true;
    if (searchKey(card.title).contains(key))
        return true;
    return card.listGist && searchKey(*card.listGist).contains(key);
}

QList<Lecture> filterLectures(const QList<Lecture> &cards, const QString &view, const QString &search, LectureSort sort)
{
    if (view == SidebarView::trash)
        return {};
    const bool searching = !search.trimmed().isEmpty();
    const bool everyFolder = view == SidebarView::all || view == SidebarView::recent;
    QList<Lecture> shown;
    for (const Lecture &card : cards) {
        if (searching && !lectureMatchesSearch(card, search))
            continue;
        if (!everyFolder && card.folderId != view)
            continue;
        shown.append(card);
    }
    return applyLectureSort(std::move(shown), sort);
}

int folderLectureCount(const QList<Lecture> &cards, const QString &folderId)
{
    return int(
        std::count_if(cards.begin(), cards.end(), [&](const Lecture &card) { return card.folderId == folderId; }));
}

int allLectureCount(const QList<Lecture> &cards)
{
    return int(cards.size());
}

} // namespace tavoni
