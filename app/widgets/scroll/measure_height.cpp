/*
 * Wraps one content item, sizes itself by it and tells a callback when its height has changed.
 * `adopt` chooses the content and connects to its size signals; those signals and a new width of
 * the box both lead to `follow`, which passes the sizes on and queues at most one `report`.
 * `report` runs later from the event loop and compares the height with the last one told.
 */
#include "app/widgets/scroll/measure_height.h"

#include "platform/async/guard.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString measureHeightTag = QStringLiteral("[MeasureHeight] ");

} // namespace

MeasureHeight::MeasureHeight(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void MeasureHeight::setCallback(const QJSValue &callback)
{
    async::guard(measureHeightTag, [&] {
        m_script = callback;
        m_callback = nullptr;
        if (callback.isCallable()) {
            m_callback = [callback](double height) {
                const QJSValue result = callback.call({ QJSValue(height) });
                if (result.isError())
                    log::write(QStringLiteral("[measure] ") + result.toString());
            };
        }
        Q_EMIT callbackChanged();
    });
}

void MeasureHeight::setHeightCallback(HeightCallback callback)
{
    m_script = QJSValue();
    m_callback = std::move(callback);
    Q_EMIT callbackChanged();
}

void MeasureHeight::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    // Only the first child is followed; later ones are ignored until the content leaves and the
    // first remaining child takes over.
    if (change == ItemChildAddedChange && !m_content) {
        adopt(data.item);
    } else if (change == ItemChildRemovedChange && data.item == m_content) {
        const QList<QQuickItem *> rest = childItems();
        adopt(rest.isEmpty() ? nullptr : rest.first());
    }
}

void MeasureHeight::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        follow();
}

void MeasureHeight::adopt(QQuickItem *content)
{
    for (const QMetaObject::Connection &connection : m_watching)
        disconnect(connection);
    m_watching.clear();
    m_content = content;
    if (content) {
        m_watching.push_back(connect(
            content, &QQuickItem::widthChanged, this, async::guarded(measureHeightTag, this, &MeasureHeight::follow)));
        m_watching.push_back(connect(
            content, &QQuickItem::heightChanged, this, async::guarded(measureHeightTag, this, &MeasureHeight::follow)));
    }
    follow();
}

void MeasureHeight::follow()
{
    if (!m_content)
        return;
    // Without an explicit width the content keeps its own, and the box takes that over as its
    // implicit width.
    if (widthValid())
        m_content->setWidth(width());
    setImplicitSize(m_content->width(), m_content->height());
    // The height settles only once every binding of this layout has run; the callback hears it after.
    if (!m_reportQueued) {
        m_reportQueued = true;
        QMetaObject::invokeMethod(
            this, async::guarded(measureHeightTag, this, &MeasureHeight::report), Qt::QueuedConnection);
    }
}

void MeasureHeight::report()
{
    // Cleared first, so a size change caused by the callback queues a report of its own.
    m_reportQueued = false;
    if (!m_content)
        return;
    // Read now rather than when queued: heights of 100, 140 and 120 within one layout produce a
    // single report of 120.
    const double height = m_content->height();
    if (m_reported == height)
        return;
    m_reported = height;
    if (m_callback)
        m_callback(height);
}

} // namespace tavoni
