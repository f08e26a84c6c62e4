/*
 * Builds the at-a-glance tab from the chapter list and overview its base class holds. rebuild()
 * picks the body and lays out the cards, then showRows() puts ticks and folds on a copy of the
 * rows, so a tick or a tap needs no new layout.
 */
#include "app/views/books/tabs/book_study_check_controller.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString bookStudyCheckControllerTag = QStringLiteral("[BookStudyCheck] ");

// Tells whether two rows stand for the same place, not whether they are equal: a row whose tick,
// fold or text changed still matches itself.
bool sameSelfCheckRow(const BookSelfCheckRow &a, const BookSelfCheckRow &b)
{
    return a.kind == b.kind && a.chapterNo == b.chapterNo && a.index == b.index;
}

} // namespace

BookStudyCheckController::BookStudyCheckController(QObject *parent)
    : BookOverviewTabController(QStringLiteral("한눈에"), BookReadTab::glance, parent)
{
}

void BookStudyCheckController::rebuild()
{
    const bool hasOverview = overview() && overview()->has_value();
    m_body = bookStudyCheckBody(
        chapterList().has_value(), manifestFailed(), overview().has_value(), overviewFailed(), hasOverview);
    const bool cards = m_body == BookStudyCheckBody::cards;
    // Both dereferences rest on the body: cards is chosen only when a chapter list and an overview
    // are present.
    m_layout = cards ? selfCheckCardLayout(*chapterList(), **overview()) : BookSelfCheckLayout {};
    m_lead = cards && m_layout.overviewCard ? (*overview())->leadMd : QString();
    showRows();
    Q_EMIT changed();
}

void BookStudyCheckController::showRows()
{
    QList<BookSelfCheckRow> shown = m_layout.rows;
    for (BookSelfCheckRow &row : shown) {
        if (row.kind != BookSelfCheckRowKind::item)
            continue;
        row.ticked = m_checked.contains(row.index);
        row.open = m_open.contains(row.index);
    }
    m_rows.setRows(shown, sameSelfCheckRow);
}

void BookStudyCheckController::setChecked(const QList<int> &checked)
{
    async::guard(bookStudyCheckControllerTag, [&] {
        if (checked == m_checked)
            return;
        m_checked = checked;
        showRows();
        Q_EMIT checkedChanged();
    });
}

void BookStudyCheckController::toggleOpen(int index)
{
    async::guard(bookStudyCheckControllerTag, [&] {
        // remove() returns false when the index was not in the set, which means the answer was
        // shut and is to be opened.
        if (!m_open.remove(index))
            m_open.insert(index);
        showRows();
    });
}

void BookStudyCheckController::retry()
{
    async::guard(bookStudyCheckControllerTag, [&] {
        if (m_body == BookStudyCheckBody::manifestFailed)
            reloadManifest();
        reloadOverview();
    });
}

} // namespace tavoni
