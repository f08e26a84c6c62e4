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

QVariantList blocksOf(
    const BookBlockGroup &group, const QList<BookChapterBlock> &blocks, const QHash<QString, BookFigure> &figures)
{
    QVariantList shown;
    for (const int index : group.blocks) {
        const BookChapterBlock &block = blocks[index];
        if (block.isFigure()) {
            const auto figure = figures.constFind(block.figure);
            if (figure != figures.constEnd())
                shown.append(QVariantMap {
                    { QStringLiteral("isFigure"), true }, { QStringLiteral("figure"), bookFigureValue(*figure) } });
        } else if (!block.md.trimmed().isEmpty()) {
            shown.append(QVariantMap { { QStringLiteral("isFigure"), false }, { QStringLiteral("md"), block.md } });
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
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
}

void BookChapterBodyState::setBookId(const QString &bookId)
{
    if (bookId == m_bookId)
        return;
    m_bookId = bookId;
    Q_EMIT inputChanged();
    listen();
}

void BookChapterBodyState::setChapterNo(int chapterNo)
{
    if (chapterNo == m_chapterNo)
        return;
    m_chapterNo = chapterNo;
    Q_EMIT inputChanged();
    listen();
}

void BookChapterBodyState::componentComplete()
{
    m_complete = true;
    listen();
}

void BookChapterBodyState::retry()
{
    async::guard(bookChapterBodyStateTag, [&] {
        if (state::Container *run = state::containerServing(this))
            run->invalidate(bookChapterProvider, BookChapterKey { m_chapterNo, m_bookId });
    });
}

void BookChapterBodyState::listen()
{
    if (!m_complete)
        return;
    m_chapter = {};
    m_manifest = {};
    m_pages = {};
    state::Container *run = state::containerServing(this);
    if (run && !m_bookId.isEmpty()) {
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
    m_loading = !load || (load->loading() && !load->failed());
    const std::optional<BookChapter> fetched = load && load->value() ? *load->value() : std::nullopt;
    m_failed = !m_loading && (load->failed() || !fetched || !fetched->blocks || fetched->blocks->isEmpty());
    m_groups.clear();
    m_lines.clear();
    if (!m_loading && !m_failed) {
        const BookChapter &chapter = listed ? *listed : *fetched;
        QHash<QString, BookFigure> figures;
        for (const BookFigure &figure : fetched->figures)
            figures.insert(figure.id, figure);
        const QList<BookChapterBlock> &blocks = *fetched->blocks;
        for (const BookBlockGroup &group : groupBookBlocks(chapter, blocks)) {
            const QVariantList shown = blocksOf(group, blocks, figures);
            if (!group.section && shown.isEmpty())
                continue;
            QVariantMap value { { QStringLiteral("anchorId"), group.anchorId },
                { QStringLiteral("hasHeading"), group.hasHeading }, { QStringLiteral("blocks"), shown } };
            if (group.hasHeading) {
                const BookSection &section = chapter.sections[*group.section];
                value.insert(QStringLiteral("headingTitle"), section.title);
                value.insert(QStringLiteral("headingFirstPage"), section.firstPage.value_or(0));
                value.insert(QStringLiteral("headingLastPage"), section.lastPage.value_or(0));
            }
            m_groups.append(value);
        }
        if (m_pages) {
            for (const UnreadablePageLine &line :
                unreadablePageLines(m_pages->table(), chapter.firstPage, chapter.lastPage))
                m_lines.append(
                    QVariantMap { { QStringLiteral("page"), line.page }, { QStringLiteral("text"), line.text } });
        }
    }
    Q_EMIT changed();
}

} // namespace tavoni
