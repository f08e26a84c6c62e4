/*
 * Stateless helpers that turn a book's data into what the notes tab draws: anchors, chapter
 * states, grouped blocks and lines for unreadable pages. Groups take their anchors from the same
 * key function that the controller's jumps use, so a change to the key format must stay shared by
 * both.
 */
#include "app/views/books/tabs/book_notes_logic.h"

#include <algorithm>

namespace tavoni {

QString bookChapterHeadKey(int chapterNo)
{
    return QString::number(chapterNo) + QStringLiteral("#head");
}

QString bookSectionKey(int chapterNo, int sectionIndex)
{
    return QString::number(chapterNo) + u'#' + QString::number(sectionIndex);
}

BookChapterState bookChapterState(const BookChapter &chapter)
{
    // The order decides: a failed status wins over retrying, and waiting is what remains.
    // anyBookChapterRetrying asks the chapter directly and does not follow this order.
    if (chapter.isDone())
        return BookChapterState::done;
    if (chapter.status == QLatin1String("failed"))
        return BookChapterState::failed;
    if (chapter.isRetrying())
        return BookChapterState::retrying;
    return BookChapterState::waiting;
}

bool bookChapterOffersRetry(const BookChapter &chapter)
{
    return bookChapterState(chapter) == BookChapterState::failed && chapter.canRetry;
}

bool anyBookChapterRetrying(const QList<BookChapter> &chapters)
{
    return std::any_of(
        chapters.begin(), chapters.end(), [](const BookChapter &chapter) { return chapter.isRetrying(); });
}

QList<BookBlockGroup> groupBookBlocks(const BookChapter &chapter, const QList<BookChapterBlock> &blocks)
{
    QList<BookBlockGroup> groups;
    for (int i = 0; i < blocks.size(); ++i) {
        const std::optional<int> section = blocks[i].section;
        // Sections 0, 0, none, 0 give the groups [0, 1], [2] and [3]; the first and last share an
        // anchor. Blocks without a section never join.
        const bool continues = section && !groups.isEmpty() && groups.last().section == section;
        if (continues) {
            groups.last().blocks.append(i);
            continue;
        }
        BookBlockGroup group;
        group.section = section;
        if (section) {
            group.anchorId = bookSectionKey(chapter.chapterNo, *section);
            // With 3 sections, index 3 still gets an anchor but no heading.
            group.hasHeading = *section >= 0 && *section < chapter.sections.size();
        }
        group.blocks.append(i);
        groups.append(group);
    }
    return groups;
}

QList<UnreadablePageLine> unreadablePageLines(const BookPageTable &table, int first, int last)
{
    QList<UnreadablePageLine> lines;
    for (const int page : table.unreadableIn(first, last)) {
        // A page without a printed label to display gets the unnumbered wording.
        const std::optional<QString> label = BookPageRef::display(table.labelOf(page));
        lines.append({ page,
            label ? QStringLiteral("원본 ") + *label + QStringLiteral("는 글을 읽지 못해 이 정리에 반영되지 않았어요")
                  : QStringLiteral("번호 없는 쪽 하나는 글을 읽지 못해 이 정리에 반영되지 않았어요") });
    }
    return lines;
}

} // namespace tavoni
