/*
 * Ties one list view to the code that scrolls it. setList hands the view to both the controller
 * and the scroll events. attach later adds the placer and the mover, which need a run and the
 * tab's item, so mover() is null and nothing can be cancelled until then. Scroll events reach the
 * canceller and the tab's sinks through m_events.
 */
#include "app/views/detail/tabs/reading_tab_list.h"

#include "app/theme/app_motion.h"
#include "app/views/detail/tabs/list_layout_watch.h"
#include "app/views/detail/tabs/reading_list_mover.h"
#include "app/widgets/frame_scheduler.h"
#include "app/widgets/scroll/arrival_placer.h"
#include "app/widgets/scroll/scroll_anchor_registry.h"
#include "platform/state/container.h"
#include "platform/state/service.h"

namespace tavoni {

class ReadingTabList::PlacementCanceller final : public ScrollEventSink
{
public:
    explicit PlacementCanceller(ReadingTabList &list)
        : m_list(list)
    {
    }

    void onScrollStart(bool) override
    {
        // Scroll events can arrive before attach has made the mover; there is no placement to
        // cancel then.
        if (m_list.m_mover)
            m_list.m_mover->cancelPlacement();
    }
    void onUserDirection(ScrollDirection) override { }
    void onUpdate(double, const ScrollMetrics &) override { }
    void onOverscroll(double, const ScrollMetrics &) override { }
    void onEnd(const ScrollMetrics &) override { }
    void onMetrics(const ScrollMetrics &) override { }

private:
    ReadingTabList &m_list;
};

ReadingTabList::ReadingTabList(QObject *parent)
    : QObject(parent)
    , m_registry(new ScrollAnchorRegistry(this))
    , m_watch(std::make_unique<ListLayoutWatch>(m_controller))
    , m_canceller(std::make_unique<PlacementCanceller>(*this))
{
    connect(&m_controller, &PositionedListController::listChanged, this, &ReadingTabList::listChanged);
    // Registered in the constructor, ahead of any sink that addSink can bring in.
    m_events.addSink(m_canceller.get());
}

ReadingTabList::~ReadingTabList()
{
    // Members are destroyed in reverse order, the canceller before m_events, so it is taken out
    // while both still exist.
    m_events.setTarget(nullptr);
    m_events.removeSink(m_canceller.get());
}

void ReadingTabList::attach(state::Container &run, QQuickItem *tab)
{
    m_run = &run;
    m_frames = run.read(frameSchedulerProvider)->get();
    m_placer = new ArrivalPlacer(m_registry, m_frames, tab, this);
    m_mover = std::make_unique<ReadingListMover>(ReadingListMover::Parts {
        &m_controller, m_watch.get(), m_registry, m_placer, tab, [this] { return reducedMotion(); } });
}

void ReadingTabList::setList(QQuickItem *list)
{
    m_controller.setList(list);
    m_events.setTarget(list);
}

ReadingList *ReadingTabList::mover() const
{
    return m_mover.get();
}

bool ReadingTabList::reducedMotion() const
{
    // m_run is a QPointer: once the run is gone this answers false.
    return m_run && m_run->read(appMotionProvider)->reduced();
}

} // namespace tavoni
