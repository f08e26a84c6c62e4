/*
 * Ties the tour's controller to the life of its panel and connects it to the app. Every change
 * that matters (request, active flag, component completion, window) ends in `follow`, which
 * compares what should be shown with `m_tour` and builds or drops. `build` wraps the run's
 * providers, the API calls, the router page and the frame scheduler into callbacks, so the
 * controller knows none of them directly. The first step starts a frame after the controller is
 * handed out.
 */
#include "app/views/onboarding/tour/intro_tour_host.h"

#include "app/navigation/front_route.h"
#include "app/providers/intro_tour_notifier.h"
#include "app/services/api/api_service.h"
#include "app/views/onboarding/tour/intro_tour_controller.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString introTourHostTag = QStringLiteral("[튜토리얼] ");

// `api` and the values are taken by value because the task is spawned and goes on after the caller
// returns. The gate lives in this coroutine's frame, which is why the marking is awaited here and
// not returned.
QCoro::Task<void> markTourTried(QPointer<ApiService> api, TourTry tried)
{
    TutorialGateService gate(api);
    QCoro::Task<void> marking = gate.markTried(tried);
    co_await std::move(marking);
}

QCoro::Task<void> markTourCompleted(QPointer<ApiService> api, int step, QString exit)
{
    TutorialGateService gate(api);
    QCoro::Task<void> marking = gate.markCompleted(step, std::move(exit));
    co_await std::move(marking);
}

} // namespace

IntroTourHost::IntroTourHost(QQuickItem *parent)
    : QQuickItem(parent)
{
}

IntroTourHost::~IntroTourHost() = default;

void IntroTourHost::setRequest(const QVariant &request)
{
    async::guard(introTourHostTag, [&] {
        if (m_request == request)
            return;
        m_request = request;
        Q_EMIT requestChanged();
        // Lets a build that found no usable request before succeed now. A tour already running is
        // left alone and keeps the request it was built with.
        follow();
    });
}

void IntroTourHost::setActive(bool active)
{
    async::guard(introTourHostTag, [&] {
        if (m_active == active)
            return;
        m_active = active;
        Q_EMIT activeChanged();
        follow();
    });
}

void IntroTourHost::componentComplete()
{
    QQuickItem::componentComplete();
    async::guard(introTourHostTag, [&] { follow(); });
}

void IntroTourHost::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Entering or leaving a window changes whether the tour can be shown, even when no property
    // was set.
    if (change == ItemSceneChange)
        follow();
}

void IntroTourHost::follow()
{
    async::guard(introTourHostTag, [this] {
        // Until completion QML may still be assigning properties, so building waits for it.
        // Calling this repeatedly is harmless: with the controller already matching `shown`,
        // neither branch runs.
        const bool shown = isComponentComplete() && window() && m_active;
        if (shown && !m_tour)
            build();
        else if (!shown && m_tour)
            drop();
    });
}

void IntroTourHost::drop()
{
    // Later: the panel may be hidden by the controller's own ending (browse), still on the stack.
    IntroTourController *tour = m_tour;
    m_tour = nullptr;
    // `m_tour` is already null here, so bindings let go of the controller before it is deleted.
    Q_EMIT tourChanged();
    tour->deleteLater();
}

void IntroTourHost::build()
{
    state::Container *container = state::containerServing(this);
    // Leaves `m_tour` null, so the next `follow` tries again. The type check keeps an unset or
    // foreign request from being turned into a default one by `value` below.
    if (!container || m_request.metaType() != QMetaType::fromType<IntroTourRequest>())
        return;
    QPointer<state::Container> run(container);
    QPointer<IntroTourHost> self(this);
    QPointer<ApiService> api = container->read(apiServiceProvider);
    FrameScheduler *frames = container->read(frameSchedulerProvider)->get();

    // The counters may go away before the tour does, so `counts` falls back to an empty state and
    // the connection below is made only when they exist.
    QPointer<IntroTourNotifier> counters = container->read(introTourProvider);

    IntroTourParts parts {
        .counts = [counters] { return counters ? counters->state() : IntroTourState {}; },
        .navigation = [run] { return run ? run->read(navigationProvider) : nullptr; },
        .quiz = tourQuizPartsOf(*container),
        .markTried = [api](TourTry tried) { async::spawn(markTourTried(api, tried), introTourHostTag); },
        .markCompleted
        = [api](int step, const QString &exit) { async::spawn(markTourCompleted(api, step, exit), introTourHostTag); },
        .inFront = [self] { return self && isFrontRoute(self); },
        .pop =
            [self](std::optional<IntroTourExit> exit) {
                router::RoutePage *page = self ? routePageOf(self) : nullptr;
                if (page && page->router())
                    page->router()->pop(exit ? QVariant::fromValue(*exit) : QVariant());
            },
        .browse =
            [self] {
                if (self)
                    Q_EMIT self->browseRequested();
            },
        .afterFrame =
            [self, frames](std::function<void()> action) {
                if (self)
                    frames->afterNextFrame(self, async::guarded(introTourHostTag, std::move(action)));
            },
    };
    m_tour = new IntroTourController(m_request.value<IntroTourRequest>(), std::move(parts), this);
    if (counters) {
        // `m_tour` is the context object, so Qt drops the connection when the controller is
        // destroyed.
        connect(counters, &IntroTourNotifier::stateChanged, m_tour,
            async::guarded(introTourHostTag, [tour = m_tour] { tour->countsChanged(); }));
    }
    Q_EMIT tourChanged();
    frames->afterNextFrame(this, async::guarded(introTourHostTag, [self, tour = m_tour] {
        // The panel can be hidden, or hidden and shown again, before the frame comes. Comparing
        // with `m_tour` keeps a dropped controller that still awaits deletion from starting.
        if (self && tour && self->m_tour == tour)
            tour->start();
    }));
}

} // namespace tavoni
