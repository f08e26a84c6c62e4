/*
 * Two stateless functions decide what the key points tab draws: one picks the body from load
 * flags, the other turns an overview's parts into rows and then lists the chapters that those rows
 * anchor. The second loop over the chapters depends on the first over the parts, which fills the
 * set of anchored numbers.
 */
#include "app/views/books/tabs/book_key_points_logic.h"

#include <QHash>
#include <QSet>

namespace tavoni {

BookKeyPointsBody bookKeyPointsBody(bool hasChapters, bool overviewLoading, bool overviewFailed, bool hasOverview)
{
    if (overviewFailed)
        return BookKeyPointsBody::failed;
    if (hasChapters && hasOverview)
        return BookKeyPointsBody::card;
    if (hasChapters && !overviewLoading)
        return BookKeyPointsBody::nothing;
    return BookKeyPointsBody::loading;
}

BookKeyPointsContent keyPointsContent(const QList<BookChapter> &chapters, const BookOverview &overview)
{
    // A later chapter of the same number stands for it.
    QHash<int, const BookChapter *> byNumber;
    for (const BookChapter &chapter : chapters)
        byNumber.insert(chapter.chapterNo, &chapter);

    BookKeyPointsContent content;
    QSet<int> anchored;
    for (const BookOverviewPart &part : overview.keyPointParts()) {
        BookKeyPointsPart shown;
        // A part without a number, or with one no chapter has, gets null here: it keeps its own
        // heading but links nowhere.
        const BookChapter *chapter = part.chapterNo ? byNumber.value(*part.chapterNo) : nullptr;
        shown.linkedChapter = chapter ? chapter->chapterNo : -1;
        shown.label = !part.heading.isEmpty() ? part.heading : chapter ? chapter->title : QString();
        shown.divider = !content.parts.isEmpty();
        // Parts numbered 2, 2, 5 get anchors 2, -1, 5.
        if (part.chapterNo && !anchored.contains(*part.chapterNo)) {
            anchored.insert(*part.chapterNo);
            shown.anchorChapter = *part.chapterNo;
        }
        shown.md = part.md;
        content.parts.append(shown);
    }
    for (const BookChapter &chapter : chapters) {
        if (anchored.contains(chapter.chapterNo))
            content.tocChapters.append(chapter);
    }
    return content;
}

} // namespace tavoni
