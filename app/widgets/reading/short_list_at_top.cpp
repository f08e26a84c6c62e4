#include "app/widgets/reading/short_list_at_top.h"

#include "platform/async/guard.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace {

const QString shortListAtTopTag = QStringLiteral("[ShortListAtTop] ");
// Each setting of the margin lays the list out again, which may report a new content height; a few rounds settle
// it, and the bound keeps a list that never settles from recursing without end.
constexpr int shortListAtTopRounds = 4;

} // namespace

ShortListAtTop::ShortListAtTop(QObject *parent)
    : QObject(parent)
{
}

void ShortListAtTop::setList(QQuickItem *list)
{
    async::guard(shortListAtTopTag, [&] {
        if (m_list == list)
            return;
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            disconnect(connection);
        m_connections.clear();
        m_list = list;
        if (m_list) {
            // The list's own signals, which its public type does not declare for C++.
            m_connections = { connect(m_list, SIGNAL(contentHeightChanged()), this, SLOT(fit())),
                connect(m_list, SIGNAL(topMarginChanged()), this, SLOT(fit())),
                connect(m_list, SIGNAL(heightChanged()), this, SLOT(fit())) };
        }
        fitNow();
        Q_EMIT listChanged();
    });
}

void ShortListAtTop::setMargin(double margin)
{
    async::guard(shortListAtTopTag, [&] {
        if (m_margin == margin)
            return;
        m_margin = margin;
        fitNow();
        Q_EMIT marginChanged();
    });
}

void ShortListAtTop::fit()
{
    async::guard(shortListAtTopTag, [&] { fitNow(); });
}

void ShortListAtTop::fitNow()
{
    if (!m_list || m_depth >= shortListAtTopRounds)
        return;
    ++m_depth;
    const auto back = qScopeGuard([this] { --m_depth; });
    const double height = m_list->height();
    const double content = m_list->property("contentHeight").toDouble();
    const double top = m_list->property("topMargin").toDouble();
    const double wanted = m_margin + std::max(0.0, height - content - top - m_margin);
    if (std::abs(wanted - m_list->property("bottomMargin").toDouble()) > 1e-9)
        m_list->setProperty("bottomMargin", wanted);
}

} // namespace tavoni
