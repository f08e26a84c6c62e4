/*
 * Decides what the at-a-glance tab shows and lays out its self-check card, in functions that keep
 * no state. The layout indexes the chapters by number, splits the questions into those of a known
 * chapter and the rest, and then writes the rows in the order of the chapter list.
 */
#include "app/views/books/tabs/book_study_check_logic.h"

#include "app/views/books/tabs/book_notes_logic.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tavoni {

BookStudyCheckBody bookStudyCheckBody(
    bool hasChapters, bool manifestFailed, bool overviewSettled, bool overviewFailed, bool hasOverview)
{
    // A manifest failure counts only while there is no chapter list, so a failed reload does not
    // replace the cards.
    if (!hasChapters)
        return manifestFailed ? BookStudyCheckBody::manifestFailed : BookStudyCheckBody::loading;
    // Tested before the settled flag, since a failed load may leave no overview and would then
    // read as loading.
    if (overviewFailed)
        return BookStudyCheckBody::overviewFailed;
    if (!overviewSettled)
        return BookStudyCheckBody::loading;
    return hasOverview ? BookStudyCheckBody::cards : BookStudyCheckBody::empty;
}

BookSelfCheckLayout selfCheckCardLayout(const QList<BookChapter> &chapters, const BookOverview &overview)
{
    // A later chapter of the same number stands for it.
    QHash<int, const BookChapter *> byNumber;
    for (const BookChapter &chapter : chapters)
        byNumber.insert(chapter.chapterNo, &chapter);

    BookSelfCheckLayout layout;
    layout.overviewCard = chapters.size() >= 2 && !overview.leadMd.trimmed().isEmpty();
    const bool anyDone
        = std::any_of(chapters.begin(), chapters.end(), [](const BookChapter &chapter) { return chapter.isDone(); });
    layout.checkCard = anyDone || !overview.selfCheck.isEmpty();

    const auto itemRow = [&](int index) {
        const BookSelfCheckItem &item = overview.selfCheck[index];
        BookSelfCheckRow row;
        row.kind = BookSelfCheckRowKind::item;
        row.chapterNo = item.chapterNo.value_or(0);
        row.text = item.q;
        row.answer = item.a;
        row.index = index;
        return row;
    };
    // With chapters 1 and 2 and questions for chapters 2, none, 9 and 2, assigned holds 2 with
    // indexes 0 and 3, and unassigned holds 1 and 2.
    QHash<int, QList<int>> assigned;
    QList<int> unassigned;
    for (int index = 0; index < overview.selfCheck.size(); ++index) {
        const std::optional<int> chapterNo = overview.selfCheck[index].chapterNo;
        if (chapterNo && byNumber.contains(*chapterNo))
            assigned[*chapterNo].append(index);
        else
            unassigned.append(index);
    }

    QSet<int> drawn;
    for (const BookChapter &listed : chapters) {
        // A repeated number is drawn once, at the place of its first entry but with the data of
        // its last.
        if (drawn.contains(listed.chapterNo))
            continue;
        drawn.insert(listed.chapterNo);
        const BookChapter &chapter = *byNumber.value(listed.chapterNo);
        // Questions of a failed chapter are left out altogether: they were assigned to it, so the
        // closing loop does not draw them either.
        if (bookChapterState(chapter) == BookChapterState::failed) {
            layout.rows.append({ BookSelfCheckRowKind::failedChapter, chapter.chapterNo,
                chapter.title + QStringLiteral("은 정리하지 못해 점검이 없어요 — 다시 정리하면 생겨요") });
            continue;
        }
        const QList<int> items = assigned.value(chapter.chapterNo);
        if (items.isEmpty())
            continue;
        layout.rows.append({ BookSelfCheckRowKind::chapter, chapter.chapterNo, chapter.title });
        for (const int index : items)
            layout.rows.append(itemRow(index));
    }
    for (const int index : unassigned)
        layout.rows.append(itemRow(index));
    return layout;
}

} // namespace tavoni
