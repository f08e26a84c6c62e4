/*
 * Scrolls a reading tab back to its top by one of two paths. A plain scrollable is searched for
 * below a context item and its contentY is animated directly; a positioned list is moved through
 * its controller, with the resting place given as a fraction of the viewport's height. Both return
 * false without moving when the target is missing or has no size, and both jump instead of
 * animating under reduced motion.
 */
#include "app/views/detail/tabs/tab_top_glide.h"

#include "app/theme/app_motion.h"
#include "app/views/detail/player/player_scope.h"
#include "app/widgets/positioned_list_controller.h"
#include "platform/async/guard.h"
#include "platform/state/provider_handle.h"

#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace tavoni {

namespace {

const QString tabTopGlideTag = QStringLiteral("[TabTopGlide] ");

// The flick directions of a Flickable, and a ListView's vertical orientation.
constexpr int kHorizontalFlick = 0x1;
constexpr int kVerticalFlick = 0x2;
constexpr int kListVertical = Qt::Vertical;

const char *const kGlideName = "tabTopGlide";

bool isVerticalScrollable(const QQuickItem *item)
{
    if (!item->inherits("QQuickFlickable"))
        return false;
    // A ListView is a Flickable too, so its orientation has to be asked before the flick
    // direction.
    if (item->inherits("QQuickListView"))
        return item->property("orientation").toInt() == kListVertical;
    const int direction = item->property("flickableDirection").toInt();
    // Vertical is tested first, so an item that flicks both ways (0x3) counts as vertical.
    if (direction & kVerticalFlick)
        return true;
    if (direction & kHorizontalFlick)
        return false;
    // Left to the content's size (the automatic directions): vertical unless only the width overflows.
    const bool wider = item->property("contentWidth").toDouble() > item->width();
    const bool taller = item->property("contentHeight").toDouble() > item->height();
    return taller || !wider;
}

// Searches depth first and tests a child before its descendants, so an outer scrollable wins over
// one nested in it, and an earlier sibling's subtree over a later sibling.
QQuickItem *firstVerticalBelow(const QQuickItem *item)
{
    for (QQuickItem *child : item->childItems()) {
        if (isVerticalScrollable(child))
            return child;
        if (QQuickItem *found = firstVerticalBelow(child))
            return found;
    }
    return nullptr;
}

bool hasSize(const QQuickItem *item)
{
    return item->window() && item->width() > 0 && item->height() > 0;
}

bool reducedMotionFor(const QObject *context)
{
    state::Container *container = state::containerServing(context);
    return container && container->read(appMotionProvider)->reduced();
}

// Finds the running glide by its object name among the direct children, which is where glideTo()
// puts it.
void stopGlide(QQuickItem *scrollable)
{
    if (auto *glide
        = scrollable->findChild<QPropertyAnimation *>(QLatin1String(kGlideName), Qt::FindDirectChildrenOnly))
        glide->stop();
}

// How much of the phone's video slot is folded away right now, from the player scope around the list.
double visibleSlotHidden(const QQuickItem *context)
{
    PlayerScope *scope = PlayerScope::maybeOf(const_cast<QQuickItem *>(context));
    PlayerScrollControl *control = scope ? scope->scrollControl() : nullptr;
    return control ? control->visibleHidden() : 0;
}

} // namespace

QEasingCurve TabTopGlide::curve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QQuickItem *TabTopGlide::firstVerticalScrollable(const QQuickItem *context)
{
    return context ? firstVerticalBelow(context) : nullptr;
}

double TabTopGlide::listTopAlignment(double topPadding, double anchor, double hidden, double viewportHeight)
{
    if (viewportHeight <= 0)
        return 0;
    // The result is a fraction of the viewport: padding 16, anchor 0.5 and 200 hidden in a height
    // of 800 give (16 + 100) / 800 = 0.145. A negative hidden amount counts as 0.
    return std::clamp((topPadding + anchor * std::max(0.0, hidden)) / viewportHeight, 0.0, 1.0);
}

bool TabTopGlide::glideToTop(QQuickItem *context)
{
    return async::guard(tabTopGlideTag, [&]() -> bool {
        QQuickItem *scrollable = firstVerticalScrollable(context);
        if (!scrollable || !hasSize(scrollable))
            return false;
        // The top margin lies before the content's origin, so with originY 0 and a margin of 24
        // the top is contentY -24. A ListView's origin can also move away from 0, so it is read
        // anew for each glide.
        const double top = scrollable->property("originY").toDouble() - scrollable->property("topMargin").toDouble();
        glideTo(scrollable, top, context);
        return true;
    });
}

void TabTopGlide::glideTo(QQuickItem *scrollable, double contentY, const QObject *context)
{
    // Stopped even when the move below is a jump, since a running glide would overwrite contentY
    // on its next step.
    stopGlide(scrollable);
    if (reducedMotionFor(context)) {
        scrollable->setProperty("contentY", contentY);
        return;
    }
    // No start value is set, so the glide sets off from wherever the list stands when it starts.
    auto *glide = new QPropertyAnimation(scrollable, "contentY", scrollable);
    glide->setObjectName(QLatin1String(kGlideName));
    glide->setEndValue(contentY);
    glide->setDuration(durationMs);
    glide->setEasingCurve(curve());
    // The user's own drag takes the list over.
    QObject::connect(scrollable, SIGNAL(movementStarted()), glide, SLOT(stop()));
    // The animation deletes itself on finishing or being stopped, so glides don't pile up on the
    // scrollable and no pointer to it may be kept.
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

bool TabTopGlide::glideListToTop(QQuickItem *context, PositionedListController *controller, double topPadding)
{
    return async::guard(tabTopGlideTag, [&]() -> bool {
        QQuickItem *list = controller ? controller->list() : nullptr;
        // An empty list has no row 0 to scroll to.
        if (!list || !hasSize(list) || list->property("count").toInt() <= 0)
            return false;
        // Without a context item the controller serves to look up the motion setting.
        if (reducedMotionFor(context ? static_cast<QObject *>(context) : controller)) {
            controller->jumpTo(0, 0);
            return true;
        }
        double alignment = 0;
        const QQuickItem *viewport = firstVerticalScrollable(context);
        if (viewport && viewport->height() > 0) {
            // A Qt list's zero position is always its top edge, so the viewport's anchor is 0.
            constexpr double anchor = 0;
            // With the anchor at 0 the hidden slot adds nothing and the padding alone counts: 16
            // in a viewport of 800 gives 0.02.
            alignment = listTopAlignment(topPadding, anchor, visibleSlotHidden(context), viewport->height());
        }
        controller->scrollTo(0, alignment, durationMs, curve());
        return true;
    });
}

} // namespace tavoni
