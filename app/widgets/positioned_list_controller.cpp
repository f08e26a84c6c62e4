/*
 * Moves a list by computing the position that brings a row to the wanted place, then setting or
 * animating the list's `contentY`. Jumps and glides both end a running glide before asking
 * `targetFor` for that position, and raise `programmatic` around the movement. The list is driven
 * through property and method names looked up at run time, so these must match ListView's. Reading
 * the visible rows changes nothing.
 */
#include "app/widgets/positioned_list_controller.h"

#include "platform/async/guard.h"

#include <QPropertyAnimation>
#include <QVariantMap>

#include <algorithm>

namespace tavoni {

namespace {

const QString positionedListControllerTag = QStringLiteral("[PositionedList] ");

// ListView's own position modes.
constexpr int kBeginning = 0;

double listNumber(const QObject *list, const char *property)
{
    return list->property(property).toDouble();
}

} // namespace

PositionedListController::PositionedListController(QObject *parent)
    : QObject(parent)
{
}

PositionedListController::~PositionedListController()
{
    stopGlide();
}

void PositionedListController::setList(QQuickItem *list)
{
    async::guard(positionedListControllerTag, [&] {
        if (m_list == list)
            return;
        // The running glide animates the old list, so it has to end before the pointer changes.
        stopGlide();
        m_list = list;
        Q_EMIT listChanged();
    });
}

void PositionedListController::setReducedMotion(bool reduced)
{
    if (m_reducedMotion == reduced)
        return;
    m_reducedMotion = reduced;
    Q_EMIT reducedMotionChanged();
}

std::optional<double> PositionedListController::targetFor(int index, double alignment)
{
    if (!m_list || index < 0 || index >= m_list->property("count").toInt())
        return std::nullopt;
    // The list knows where a row not laid out yet would go only once it has positioned itself there; the position
    // is read and the old one put back before anyone sees a frame.
    const bool wasProgrammatic = m_programmatic;
    // The probing below moves the list too, so listeners must see the flag. Its former value is
    // put back afterwards, not plain false.
    setProgrammatic(true);
    const double before = listNumber(m_list, "contentY");
    QMetaObject::invokeMethod(m_list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, kBeginning));
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    // Near the end the list stops at its boundary, so `contentY` may fall short of the row's top;
    // the row's own `y` is exact and is preferred.
    double target = row ? row->y() : listNumber(m_list, "contentY");
    // A row at 1000 in a viewport 600 high with alignment 0.5 gives 1000 - 300 = 700.
    target -= alignment * m_list->height();
    // The list's margins lie outside its content, so its ends reach past the content by them.
    const double first = listNumber(m_list, "originY") - listNumber(m_list, "topMargin");
    // Origin 0, margins 10 and 20, content 500 and height 400 allow positions from -10 to -10 +
    // 130 = 120. Content shorter than the viewport makes both ends equal, so the list stays at its
    // start.
    const double last = first
        + std::max(0.0,
            listNumber(m_list, "topMargin") + listNumber(m_list, "contentHeight") + listNumber(m_list, "bottomMargin")
                - m_list->height());
    target = std::clamp(target, first, std::max(first, last));
    m_list->setProperty("contentY", before);
    setProgrammatic(wasProgrammatic);
    return target;
}

void PositionedListController::jumpTo(int index, double alignment)
{
    async::guard(positionedListControllerTag, [&] {
        // This comes before the index is checked, so a jump to an invalid row still ends the
        // glide.
        stopGlide();
        const std::optional<double> target = targetFor(index, alignment);
        if (target)
            setContentY(*target);
    });
}

void PositionedListController::scrollTo(int index, double alignment, int durationMs, int easing)
{
    async::guard(positionedListControllerTag,
        [&] { scrollTo(index, alignment, durationMs, QEasingCurve(QEasingCurve::Type(easing))); });
}

void PositionedListController::scrollTo(int index, double alignment, int durationMs, const QEasingCurve &curve)
{
    stopGlide();
    const std::optional<double> target = targetFor(index, alignment);
    if (!target)
        return;
    if (m_reducedMotion || durationMs <= 0) {
        setContentY(*target);
        return;
    }
    // Without a start value the animation begins at the current `contentY`, which is why
    // `targetFor` must have restored it.
    auto *glide = new QPropertyAnimation(m_list, "contentY", this);
    glide->setEndValue(*target);
    glide->setDuration(durationMs);
    glide->setEasingCurve(curve);
    connect(glide, &QPropertyAnimation::finished, this, async::guarded(positionedListControllerTag, [this, glide] {
        // Only the current glide may lower the flag; a replaced one would otherwise end the
        // programmatic state of its successor.
        if (m_glide == glide) {
            setProgrammatic(false);
            m_glide = nullptr;
        }
        glide->deleteLater();
    }));
    m_glide = glide;
    setProgrammatic(true);
    glide->start();
}

void PositionedListController::setContentY(double y)
{
    // Both callers have stopped any glide, so lowering the flag afterwards can't cut one short.
    // Handlers of the position change run inside `setProperty` and see it raised.
    setProgrammatic(true);
    m_list->setProperty("contentY", y);
    setProgrammatic(false);
}

void PositionedListController::setProgrammatic(bool programmatic)
{
    if (m_programmatic == programmatic)
        return;
    m_programmatic = programmatic;
    Q_EMIT programmaticChanged();
}

void PositionedListController::stopGlide()
{
    if (!m_glide)
        return;
    QPropertyAnimation *glide = m_glide;
    // Cleared before stopping, so the finished handler can no longer take this glide for the
    // current one. The list stays where the glide had brought it.
    m_glide = nullptr;
    glide->stop();
    glide->deleteLater();
    setProgrammatic(false);
}

QList<PositionedListItem> PositionedListController::visibleItems() const
{
    QList<PositionedListItem> items;
    if (!m_list)
        return items;
    const double contentY = listNumber(m_list, "contentY");
    const double height = m_list->height();
    const int count = m_list->property("count").toInt();
    int first = -1;
    QMetaObject::invokeMethod(m_list, "indexAt", Q_RETURN_ARG(int, first), Q_ARG(qreal, 0), Q_ARG(qreal, contentY));
    // A position in the top margin hits no row and gives -1, so the walk starts at row 0.
    for (int index = std::max(first, 0); index < count; ++index) {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        // The list returns no item for a row it hasn't created, which ends the walk.
        if (!row)
            break;
        const double top = row->y() - contentY;
        if (top >= height)
            break;
        // A row at 480 with height 60 and `contentY` 500 spans -20 to 40, so it counts as visible
        // with a negative top.
        if (top + row->height() > 0)
            items.append({ index, top, top + row->height() });
    }
    return items;
}

QVariantList PositionedListController::itemTops() const
{
    return async::guard(positionedListControllerTag, [&] {
        QVariantList tops;
        for (const PositionedListItem &item : visibleItems())
            tops.append(QVariantMap { { QStringLiteral("index"), item.index }, { QStringLiteral("top"), item.top },
                { QStringLiteral("bottom"), item.bottom } });
        return tops;
    });
}

} // namespace tavoni
