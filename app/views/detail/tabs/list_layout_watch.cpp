#include "app/views/detail/tabs/list_layout_watch.h"

#include "app/widgets/positioned_list_controller.h"

#include "platform/async/future.h"
#include "platform/async/guard.h"
#include "platform/async/timers.h"

#include <QEasingCurve>
#include <QQuickItem>

#include <chrono>

namespace tavoni {

namespace {

const QString listLayoutWatchTag = QStringLiteral("[ListLayoutWatch] ");

/// Ends at the controller's next change of `programmatic`, when it goes, or after a second at the latest. Our own
/// wait rather than a signal awaiter with a time limit: that one's queued call can outlive it and crash.
QCoro::Task<> nextProgrammaticChange(QPointer<PositionedListController> controller)
{
    async::Promise<void> changed;
    QObject listening;
    const auto done = async::guarded(listLayoutWatchTag, [changed]() mutable { changed.setValue(); });
    QObject::connect(controller.data(), &PositionedListController::programmaticChanged, &listening, done);
    QObject::connect(controller.data(), &QObject::destroyed, &listening, done);
    const async::Timers::Id limit = async::timers().start(std::chrono::seconds(1), done);
    co_await changed.future();
    async::timers().cancel(limit);
}

} // namespace

ListLayoutWatch::ListLayoutWatch(PositionedListController &controller, QObject *parent)
    : QObject(parent)
    , m_controller(&controller)
{
    connect(&controller, &PositionedListController::listChanged, this,
        async::guarded(listLayoutWatchTag, this, &ListLayoutWatch::watchList));
    watchList();
}

void ListLayoutWatch::watchList()
{
    for (const QMetaObject::Connection &connection : m_list)
        disconnect(connection);
    m_list.clear();
    markRemounted();
    QQuickItem *list = m_controller ? m_controller->list() : nullptr;
    if (!list)
        return;
    for (const char *signal :
        { SIGNAL(contentYChanged()), SIGNAL(contentHeightChanged()), SIGNAL(heightChanged()), SIGNAL(countChanged()) })
        m_list.push_back(connect(list, signal, this, SLOT(positionsReported())));
    positionsReported();
}

void ListLayoutWatch::positionsReported()
{
    if (m_controller && !m_controller->visibleItems().isEmpty())
        m_laidOut = true;
}

QCoro::Task<> scrollOrJumpWhenUnlaid(
    QPointer<PositionedListController> controller, bool laidOut, int index, bool reducedMotion, double alignment)
{
    if (!controller)
        co_return;
    if (!laidOut || reducedMotion) {
        controller->jumpTo(index, alignment);
        co_return;
    }
    controller->scrollTo(index, alignment, 300, QEasingCurve(QEasingCurve::Linear));
    // Checked again after every wait, so a controller that goes ends the wait instead of leaving it hanging.
    while (controller && controller->programmatic()) {
        QCoro::Task<> settled = nextProgrammaticChange(controller);
        co_await std::move(settled);
    }
}

} // namespace tavoni
