#include "app/widgets/reading/keep_reading_position.h"

#include "app/widgets/reading/reading_place_keeper.h"
#include "platform/async/guard.h"

#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace {

const QString keepReadingPositionTag = QStringLiteral("[KeepReadingPosition] ");

double number(const QObject *object, const char *property)
{
    return object->property(property).toDouble();
}

QQuickItem *itemProperty(const QObject *object, const char *property)
{
    return object->property(property).value<QQuickItem *>();
}

} // namespace

KeepReadingPosition::KeepReadingPosition(QObject *parent)
    : QObject(parent)
{
}

void KeepReadingPosition::setList(QQuickItem *list)
{
    async::guard(keepReadingPositionTag, [&] {
        if (m_list == list)
            return;
        if (m_list)
            disconnect(m_list, nullptr, this, nullptr);
        forget();
        m_list = list;
        if (m_list) {
            connect(m_list, &QQuickItem::windowChanged, this,
                async::guarded(keepReadingPositionTag, this, &KeepReadingPosition::followWindow));
        }
        followWindow();
        Q_EMIT listChanged();
    });
}

void KeepReadingPosition::setSlack(double slack)
{
    if (m_slack == slack)
        return;
    m_slack = slack;
    Q_EMIT slackChanged();
}

void KeepReadingPosition::followWindow()
{
    QQuickWindow *window = m_list ? m_list->window() : nullptr;
    if (window == m_window)
        return;
    disconnect(m_frames);
    m_window = window;
    // The window has laid every item out by then and has not drawn the frame yet: a correction made here is what
    // the frame shows, so the message being read never visibly jumps.
    if (m_window)
        m_frames = connect(m_window, &QQuickWindow::afterAnimating, this,
            async::guarded(keepReadingPositionTag, this, &KeepReadingPosition::afterLayout));
}

bool KeepReadingPosition::runsUp() const
{
    return m_list && ReadingPlaceKeeper::scrollsVertically(m_list) && !ReadingPlaceKeeper::runsDown(m_list);
}

double KeepReadingPosition::contentY() const
{
    return m_list ? number(m_list, "contentY") : 0;
}

bool KeepReadingPosition::isShownRow(const QQuickItem *item) const
{
    // The header, footer and highlight live among the rows but are not messages.
    return item && item->isVisible() && item->parentItem() == itemProperty(m_list, "contentItem")
        && item != itemProperty(m_list, "headerItem") && item != itemProperty(m_list, "footerItem")
        && item != itemProperty(m_list, "highlightItem");
}

void KeepReadingPosition::rowMoved()
{
    // The first move of the remembered row since the last frame starts the layout: where the list stands now is
    // where the reader left it.
    if (m_rowMoved)
        return;
    m_rowMoved = true;
    m_yBeforeMove = contentY();
}

void KeepReadingPosition::afterLayout()
{
    if (!m_list)
        return;
    // While the reader drags or flicks, the list goes where they move it: setting its position would stop the flick.
    const bool readerScrolls = m_list->property("moving").toBool();
    if (runsUp() && m_rowMoved && !readerScrolls && isShownRow(m_row) && m_newestY - m_yBeforeMove > m_slack) {
        const auto [first, last] = ReadingPlaceKeeper::scrollRange(m_list);
        const double target = std::clamp(m_yBeforeMove + (m_row->y() - m_rowTop), first, last);
        if (std::abs(target - contentY()) > 1e-10)
            m_list->setProperty("contentY", target);
    }
    remember();
}

void KeepReadingPosition::forget()
{
    disconnect(m_rowMoves);
    m_row = nullptr;
    m_rowMoved = false;
}

void KeepReadingPosition::remember()
{
    forget();
    if (!runsUp())
        return;
    // Rows grow upwards from the newest end: the row at the view's bottom edge is the lowest one whose top is above
    // that edge.
    const double bottomEdge = contentY() + m_list->height();
    QQuickItem *atEdge = nullptr;
    auto *content = itemProperty(m_list, "contentItem");
    for (QQuickItem *row : content ? content->childItems() : QList<QQuickItem *>()) {
        if (isShownRow(row) && row->y() < bottomEdge && (!atEdge || row->y() > atEdge->y()))
            atEdge = row;
    }
    m_newestY = ReadingPlaceKeeper::scrollRange(m_list).second;
    if (!atEdge)
        return;
    m_row = atEdge;
    m_rowTop = atEdge->y();
    m_rowMoves = connect(atEdge, &QQuickItem::yChanged, this,
        async::guarded(keepReadingPositionTag, this, &KeepReadingPosition::rowMoved));
}

} // namespace tavoni
