/*
 * Turns a route into the page to show. Setting the route parses its arguments, start listens to
 * the lecture's entry, and each change of that entry goes through update into DetailRouteState,
 * which answers with a page and whether to record the opening. Both setRoute and componentComplete
 * can lead to start, which drops the former listener before making a new one.
 */
#include "app/views/detail/entry/detail_route_controller.h"

#include "app/providers/detail_entry/detail_entry_provider.h"
#include "app/providers/detail_entry/lecture_open_recorders.h"
#include "app/services/audio/audio_file_names.h"
#include "app/views/detail/entry/lecture_detail_logic.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString detailRouteControllerTag = QStringLiteral("[Detail] ");

} // namespace

DetailRouteController::DetailRouteController(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void DetailRouteController::setRoute(router::RoutePage *route)
{
    async::guard(detailRouteControllerTag, [&] {
        if (route == m_route)
            return;
        m_route = route;
        const DetailRouteArgs args
            = route ? detailRouteArgsOf(route->params(), route->query(), route->extra()) : DetailRouteArgs {};
        // Another lecture on the same page starts over.
        if (args.lectureId != m_lectureId)
            m_state.reset();
        m_lectureId = args.lectureId;
        m_chat = args.chat;
        m_bookPage = args.page;
        Q_EMIT routeChanged();
        // Before completion only the arguments are stored; componentComplete makes the first
        // start.
        if (isComponentComplete())
            start();
    });
}

QVariant DetailRouteController::chat() const
{
    return m_chat ? QVariant(*m_chat) : QVariant();
}

QVariant DetailRouteController::bookPage() const
{
    return m_bookPage ? QVariant(*m_bookPage) : QVariant();
}

void DetailRouteController::componentComplete()
{
    QQuickItem::componentComplete();
    async::guard(detailRouteControllerTag, [&] { start(); });
}

void DetailRouteController::start()
{
    m_run = state::containerServing(this);
    // Dropped before the checks, so a route that ends on the not-found page no longer follows the
    // former lecture's entry.
    m_entry.reset();
    // The id reaches requests and file names: one that could step out of its place is nowhere to be found.
    if (!m_run || !audiofiles::isSafeSegment(m_lectureId)) {
        setPage(DetailPage::notFound);
        return;
    }
    m_entry = m_run->listen(detailEntryProvider, m_lectureId, [self = QPointer(this)] {
        if (self)
            self->update();
    });
    connect(m_entry.get(), &DetailEntryNotifier::entryChanged, this,
        async::guarded(QStringLiteral("[Detail] "), this, &DetailRouteController::update));
    // The callbacks above tell of changes, so the entry as it stands now is read once here.
    update();
}

void DetailRouteController::retry()
{
    async::guard(detailRouteControllerTag, [&] {
        if (DetailEntryNotifier *entry = m_entry.get())
            entry->retry();
    });
}

void DetailRouteController::update()
{
    if (DetailEntryNotifier *notifier = m_entry.get()) {
        // Taking an entry changes the state: recordOpen comes back true once, so the step must be
        // acted on here and not asked for again.
        const DetailRouteState::Step step = m_state.take(notifier->entry());
        if (step.recordOpen)
            recordOpen();
        setPage(step.page);
    }
}

void DetailRouteController::recordOpen()
{
    if (!m_run)
        return;
    FrameScheduler *frames = m_run->read(frameSchedulerProvider)->get();
    // The id is captured by value and compared when the frame is over, so a page that has moved to
    // another lecture meanwhile records neither of the two.
    frames->afterNextFrame(this, [this, lectureId = m_lectureId] {
        if (!m_run || lectureId != m_lectureId)
            return;
        // Both recorders are fetched as copies before either is called, so nothing the first one
        // does can change which second one runs.
        const LectureOpenRecorder view = *m_run->read(lectureViewRecorderProvider)->get();
        const LectureOpenRecorder access = *m_run->read(lectureAccessMarkerProvider)->get();
        view(lectureId);
        access(lectureId);
    });
}

void DetailRouteController::setPage(DetailPage page)
{
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

} // namespace tavoni
