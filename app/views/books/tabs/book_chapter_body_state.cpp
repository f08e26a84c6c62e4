/*
 * Joins a chapter's notes, the book's manifest and its page table into one state: loading, failed,
 * or rows to draw. A changed input leads to listen, which subscribes anew once the component is
 * complete; connectAll then ties the change signals to rebuild. rebuild works everything out from
 * scratch, so the sources may arrive in any order.
 */
#include "app/views/books/tabs/book_chapter_body_state.h"

#include "app/views/books/images/book_figure_state.h"
#include "app/views/books/tabs/book_notes_logic.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QHash>

namespace tavoni {

namespace {

const QString bookChapterBodyStateTag = QStringLiteral("[BookChapterBody] ");

// Keeps the group's order; its entries are indexes into `blocks`, so both must come from the same
// fetched chapter.
QList<BookBlockRow> blocksOf(
    const BookBlockGroup &group, const QList<BookChapterBlock> &blocks, const QHash<QString, BookFigure> &figures)
{
    QList<BookBlockRow> shown;
    for (const int index : group.blocks) {
        const BookChapterBlock &block = blocks[index];
        if (block.isFigure()) {
            const auto figure = figures.constFind(block.figure);
            if (figure != figures.constEnd())
                shown.append(BookBlockRow { true, QString(), bookFigureValue(*figure) });
        } else if (!block.md.trimmed().isEmpty()) {
            // Trimming serves only the blank test; the text itself goes out with its whitespace.
            shown.append(BookBlockRow { false, block.md, QVariantMap() });
        }
    }
    return shown;
}

} // namespace

BookChapterBodyState::BookChapterBodyState(QObject *parent)
    : QObject(parent)
{
}

BookChapterBodyState::~BookChapterBodyState()
{
    // Cut before the members go: the listeners outlive the row members during destruction, and a
    // late signal would rebuild into destroyed rows.
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
}

void BookChapterBodyState::setBookId(const QString &bookId)
{
    async::guard(bookChapterBodyStateTag, [&] {
        if (bookId == m_bookId)
            return;
        m_bookId = bookId;
        Q_EMIT inputChanged();
        listen();
    });
}

void BookChapterBodyState::setChapterNo(int chapterNo)
{
    async::guard(bookChapterBodyStateTag, [&] {
        if (chapterNo == m_chapterNo)
            return;
        m_chapterNo = chapterNo;
        Q_EMIT inputChanged();
        listen();
    });
}

void BookChapterBodyState::componentComplete()
{
    async::guard(bookChapterBodyStateTag, [&] {
        m_complete = true;
        listen();
    });
}

void BookChapterBodyState::retry()
{
    async::guard(bookChapterBodyStateTag, [&] {
        // The key must equal the one used in listen, or another entry would be reloaded and this
        // page would not change.
        if (state::Container *run = state::containerServing(this))
            run->invalidate(bookChapterProvider, BookChapterKey { m_chapterNo, m_bookId });
    });
}

void BookChapterBodyState::listen()
{
    // QML sets the properties one by one; listening earlier would ask for a half-set key, such as
    // the right book with chapter 0.
    if (!m_complete)
        return;
    // Emptied first, so that without a container or a book id nothing of the former chapter stays
    // subscribed.
    m_chapter = {};
    m_manifest = {};
    m_pages = {};
    state::Container *run = state::containerServing(this);
    if (run && !m_bookId.isEmpty()) {
        // The weak pointer makes a callback that comes after this object's end do nothing.
        const auto again = [self = QPointer<BookChapterBodyState>(this)] {
            if (self)
                self->connectAll();
        };
        m_chapter = run->listen(bookChapterProvider, BookChapterKey { m_chapterNo, m_bookId }, again);
        m_manifest = run->listen(bookManifestProvider, m_bookId, again);
        m_pages = run->listen(bookPagesProvider, m_bookId, again);
    }
    connectAll();
}

void BookChapterBodyState::connectAll()
{
    // connectAll runs again whenever a provider calls back, so earlier connections are dropped to
    // keep one rebuild per change.
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    const auto rebuilding = async::guarded(bookChapterBodyStateTag, this, &BookChapterBodyState::rebuild);
    if (m_chapter)
        m_connections.push_back(connect(m_chapter.get(), &LoadState::changed, this, rebuilding));
    if (m_manifest)
        m_connections.push_back(connect(m_manifest.get(), &LoadState::changed, this, rebuilding));
    if (m_pages)
        m_connections.push_back(connect(m_pages.get(), &BookPagesNotifier::tableChanged, this, rebuilding));
    rebuild();
}

void BookChapterBodyState::rebuild()
{
    BookChapterLoad *load = m_chapter.get();
    const BookManifestLoad *manifest = m_manifest.get();
    const BookChapter *listed
        = manifest && manifest->value() ? manifest->value()->chapter(m_chapterNo) : static_cast<BookChapter *>(nullptr);
    // No load yet counts as loading. A load that reports both loading and failed counts as failed.
    m_loading = !load || (load->loading() && !load->failed());
    const std::optional<BookChapter> fetched = load && load->value() ? *load->value() : std::nullopt;
    // Testing m_loading first keeps `load` from being null here. A chapter that arrives without
    // blocks, or with an empty list, also counts as failed.
    m_failed = !m_loading && (load->failed() || !fetched || !fetched->blocks || fetched->blocks->isEmpty());
    QList<BookBlockGroupRow> groups;
    QList<UnreadablePageLine> lines;
    if (!m_loading && !m_failed) {
        // Sections and page range come from the manifest when it lists the chapter, otherwise from
        // the fetched one; blocks and figures are taken from the fetched chapter either way.
        const BookChapter &chapter = listed ? *listed : *fetched;
        QHash<QString, BookFigure> figures;
        for (const BookFigure &figure : fetched->figures)
            figures.insert(figure.id, figure);
        const QList<BookChapterBlock> &blocks = *fetched->blocks;
        for (const BookBlockGroup &group : groupBookBlocks(chapter, blocks)) {
            BookBlockGroupRow row;
            row.blocks = blocksOf(group, blocks, figures);
            // Only a group outside any section is dropped when it has nothing to draw; an empty
            // section keeps its row and its anchor.
            if (!group.section && row.blocks.isEmpty())
                continue;
            row.anchorId = group.anchorId;
            row.hasHeading = group.hasHeading;
            if (group.hasHeading) {
                // Relies on groupBookBlocks setting `section` for each group with a heading, as an
                // index into the same `chapter` passed to it.
                const BookSection &section = chapter.sections[*group.section];
                row.headingTitle = section.title;
                row.headingFirstPage = section.firstPage.value_or(0);
                row.headingLastPage = section.lastPage.value_or(0);
            }
            groups.append(row);
        }
        if (m_pages)
            lines = unreadablePageLines(m_pages->table(), chapter.firstPage, chapter.lastPage);
    }
    // Rows are known by their place: a chapter loaded again changes only the groups that differ.
    m_groups.setRows(groups);
    m_lines.setRows(lines);
    Q_EMIT changed();
}

} // namespace tavoni
