#pragma once

#include "app/core/text/book_page_ref.h"
#include "app/models/book/book_chapter_body.h"
#include "app/models/book/book_manifest.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// The anchor of a chapter page's top: "3#head".
QString bookChapterHeadKey(int chapterNo);
/// The anchor of a section's block group on a chapter page: "3#0".
QString bookSectionKey(int chapterNo, int sectionIndex);

namespace book_chapter_state {
Q_NAMESPACE
QML_NAMED_ELEMENT(BookChapterState)
/// Where a chapter's notes stand: done, failed, being made again, or still waiting.
enum class BookChapterState {
    done,
    failed,
    retrying,
    waiting,
    // QML reads only keys that start upper-case.
    Done = done,
    Failed = failed,
    Retrying = retrying,
    Waiting = waiting
};
Q_ENUM_NS(BookChapterState)
} // namespace book_chapter_state

using book_chapter_state::BookChapterState;

BookChapterState bookChapterState(const BookChapter &chapter);
/// The failure offers "다시 정리" only where the server offers to make the chapter again.
bool bookChapterOffersRetry(const BookChapter &chapter);
/// Some chapter is queued or being made again: the manifest is then polled.
bool anyBookChapterRetrying(const QList<BookChapter> &chapters);

/// A chapter page's blocks as they are drawn: a block of no section on its own, or a run of blocks of one section
/// under the section's anchor (a later run of the same section forms a group of its own under the same anchor).
struct BookBlockGroup
{
    /// None for a block of no section.
    std::optional<int> section;
    /// The section's anchor; empty for a block of no section.
    QString anchorId;
    /// The section is one the chapter names: its unit heading is drawn and the blocks' level-3 headings are not.
    bool hasHeading = false;
    /// Indexes into the chapter's blocks, in order.
    QList<int> blocks;

    bool operator==(const BookBlockGroup &) const = default;
};
QList<BookBlockGroup> groupBookBlocks(const BookChapter &chapter, const QList<BookChapterBlock> &blocks);

/// One line under a chapter's notes for a page the server could not read.
struct UnreadablePageLine
{
    int page = 0;
    QString text;

    bool operator==(const UnreadablePageLine &) const = default;
};
/// The lines of the unreadable pages from `first` to `last`, ascending, naming each page by its printed label.
QList<UnreadablePageLine> unreadablePageLines(const BookPageTable &table, int first, int last);

} // namespace tavoni
