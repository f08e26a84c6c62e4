/*
 * Exposes a sliding range of pages as list rows, where row 0 is page `m_first`. A new scroll
 * offset or a changed geometry leads to `update`, which works out the wanted range, and `moveTo`
 * turns the difference into row removals and insertions. Positions are not stored here: `data`
 * asks the layout for them at each call.
 */
#include "app/views/books/source/source_page_window.h"

#include "app/views/books/source/source_pages_layout.h"
#include "platform/async/guard.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString sourcePageWindowTag = QStringLiteral("[BookSourceWindow] ");

} // namespace

SourcePageWindow::SourcePageWindow(QObject *parent)
    : QAbstractListModel(parent)
{
}

void SourcePageWindow::setLayout(SourcePagesLayout *layout)
{
    async::guard(sourcePageWindowTag, [&] {
        if (layout == m_layout)
            return;
        // The previous layout must no longer move the window once another one is set.
        disconnect(m_relaid);
        m_layout = layout;
        if (layout) {
            m_relaid = connect(layout, &SourcePagesLayout::geometryChanged, this,
                async::guarded(sourcePageWindowTag, this, &SourcePageWindow::relaid));
        }
        update();
        Q_EMIT layoutChanged();
    });
}

void SourcePageWindow::setScrollY(double y)
{
    async::guard(sourcePageWindowTag, [&] {
        if (y == m_scrollY)
            return;
        m_scrollY = y;
        update();
        Q_EMIT scrollYChanged();
    });
}

// Rows that stay in the window get no insert signal, so their new tops and heights have to be
// announced. The window moves first, because the row numbers below count from the new `m_first`.
void SourcePageWindow::relaid()
{
    update();
    if (m_last >= m_first)
        Q_EMIT dataChanged(index(0), index(m_last - m_first), { topRole, pageHeightRole });
}

void SourcePageWindow::update()
{
    const SourceGeometry *geometry = m_layout ? &m_layout->geometry() : nullptr;
    if (!geometry || geometry->pageCount() < 1) {
        moveTo(0, -1);
        return;
    }
    const double bottom = m_scrollY + geometry->viewport().height();
    // Indices are 0-based and pages 1-based: with indices 4 and 5 in view, the range below is
    // pages 4 to 7, which already includes the neighbours.
    const int firstIndex = geometry->indexAt(std::max(m_scrollY, 0.0));
    const int lastIndex = geometry->indexAt(std::max(bottom, 0.0));
    // One page either side, so a page moving into the view is already drawn.
    moveTo(std::max(firstIndex, 1), std::min(lastIndex + 2, geometry->pageCount()));
}

void SourcePageWindow::moveTo(int first, int last)
{
    if (first == m_first && last == m_last)
        return;
    // An empty range on either side counts as no overlap, so filling and emptying the window both
    // go through a reset.
    const bool overlaps = last >= first && m_last >= m_first && first <= m_last && last >= m_first;
    if (!overlaps) {
        beginResetModel();
        m_first = first;
        m_last = last;
        endResetModel();
        return;
    }
    // Going from pages 3–6 to 5–8 removes rows 0–1, then inserts rows 2–3. Each step counts rows
    // from the current `m_first` and `m_last`, so both must be updated between the begin and end
    // calls and in this order.
    if (first > m_first) {
        beginRemoveRows({}, 0, first - m_first - 1);
        m_first = first;
        endRemoveRows();
    }
    if (last < m_last) {
        beginRemoveRows({}, last - m_first + 1, m_last - m_first);
        m_last = last;
        endRemoveRows();
    }
    if (first < m_first) {
        beginInsertRows({}, 0, m_first - first - 1);
        m_first = first;
        endInsertRows();
    }
    if (last > m_last) {
        beginInsertRows({}, m_last - m_first + 1, last - m_first);
        m_last = last;
        endInsertRows();
    }
}

int SourcePageWindow::rowCount(const QModelIndex &parent) const
{
    // The empty window, 0 and -1, comes to 0 rows. Rows have no children, so a valid parent has
    // none.
    return parent.isValid() ? 0 : std::max(m_last - m_first + 1, 0);
}

QVariant SourcePageWindow::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || !m_layout)
        return {};
    const int page = m_first + index.row();
    switch (role) {
    case pageNoRole:
        return page;
    case topRole:
        return m_layout->topOf(page - 1);
    case pageHeightRole:
        return m_layout->pageHeightOf(page - 1);
    default:
        return {};
    }
}

QHash<int, QByteArray> SourcePageWindow::roleNames() const
{
    return { { pageNoRole, "pageNo" }, { topRole, "pageTop" }, { pageHeightRole, "pageHeight" } };
}

} // namespace tavoni
