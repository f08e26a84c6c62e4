/*
 * Serves a book's chapters as a flat list, reading each role from the stored chapter on demand.
 * setChapters decides whether views rebuild their rows or only reread them, and row gives the same
 * values by name through data, so both ways of drawing a chapter agree.
 */
#include "app/views/books/tabs/book_chapter_list_model.h"

#include "app/views/books/tabs/book_notes_logic.h"

namespace tavoni {

namespace {

QVariantList sectionsOf(const BookChapter &chapter)
{
    QVariantList sections;
    // An unknown page becomes 0, so QML gets a plain number.
    for (const BookSection &section : chapter.sections)
        sections.append(QVariantMap { { QStringLiteral("title"), section.title },
            { QStringLiteral("firstPage"), section.firstPage.value_or(0) },
            { QStringLiteral("lastPage"), section.lastPage.value_or(0) } });
    return sections;
}

} // namespace

BookChapterListModel::BookChapterListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int BookChapterListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent must report no rows.
    return parent.isValid() ? 0 : int(m_chapters.size());
}

QVariant BookChapterListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_chapters.size())
        return {};
    const BookChapter &chapter = m_chapters.at(index.row());
    switch (role) {
    case chapterNoRole:
        return chapter.chapterNo;
    case titleRole:
        return chapter.title;
    case firstPageRole:
        return chapter.firstPage;
    case lastPageRole:
        return chapter.lastPage;
    case stateRole:
        // Worked out from the chapter at each read, so there is no stored state to keep in step.
        return int(bookChapterState(chapter));
    case offersRetryRole:
        return bookChapterOffersRetry(chapter);
    case gistRole:
        return chapter.gist.value_or(QString());
    case sectionsRole:
        return sectionsOf(chapter);
    default:
        return {};
    }
}

QHash<int, QByteArray> BookChapterListModel::roleNames() const
{
    // These names are what delegates bind to and also the keys of row, so renaming one affects
    // both.
    return { { chapterNoRole, "chapterNo" }, { titleRole, "title" }, { firstPageRole, "firstPage" },
        { lastPageRole, "lastPage" }, { stateRole, "chapterState" }, { offersRetryRole, "offersRetry" },
        { gistRole, "gist" }, { sectionsRole, "sections" } };
}

void BookChapterListModel::setChapters(const QList<BookChapter> &chapters)
{
    if (chapters == m_chapters)
        return;
    // Chapters 1, 2, 3 with a new title keep their rows; 1, 3, 2 or a fourth chapter resets the
    // model. The size is compared first because std::equal would otherwise run past a shorter
    // stored list.
    const bool sameRows = chapters.size() == m_chapters.size()
        && std::equal(chapters.begin(), chapters.end(), m_chapters.begin(),
            [](const BookChapter &a, const BookChapter &b) { return a.chapterNo == b.chapterNo; });
    if (!sameRows) {
        beginResetModel();
        m_chapters = chapters;
        endResetModel();
        return;
    }
    m_chapters = chapters;
    // No roles are named, so views reread all roles of all rows, even when one chapter changed.
    if (!m_chapters.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_chapters.size()) - 1));
}

int BookChapterListModel::indexOf(int chapterNo) const
{
    for (int i = 0; i < m_chapters.size(); ++i) {
        if (m_chapters[i].chapterNo == chapterNo)
            return i;
    }
    return -1;
}

QVariantMap BookChapterListModel::row(int index) const
{
    QVariantMap values;
    if (index < 0 || index >= m_chapters.size())
        return values;
    const QHash<int, QByteArray> names = roleNames();
    // Going through data keeps these values the same as those a list delegate gets.
    for (auto name = names.begin(); name != names.end(); ++name)
        values.insert(QString::fromLatin1(name.value()), data(this->index(index), name.key()));
    return values;
}

} // namespace tavoni
