#pragma once

#include "app/widgets/list_scroll_events.h"
#include "app/widgets/positioned_list_controller.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <memory>

namespace tavoni {

namespace state {
class Container;
}

class ArrivalPlacer;
class FrameScheduler;
class ListLayoutWatch;
class ReadingList;
class ReadingListMover;
class ScrollAnchorRegistry;

/// The list of a reading tab and what moves it: the positioned-list controller with its layout watch, the tab's
/// anchor registry and arrival placer, and the list's scrolling told to the tab's sinks. A scroll by hand (a drag, a
/// wheel or a touchpad) voids the placement still waiting to arrive before any sink hears of it.
class ReadingTabList final : public QObject
{
    Q_OBJECT

public:
    explicit ReadingTabList(QObject *parent = nullptr);
    ~ReadingTabList() override;

    /// Makes the placer and the mover for the tab `tab` of the run `run`; before it the list is not moved.
    void attach(state::Container &run, QQuickItem *tab);

    QQuickItem *list() const { return m_controller.list(); }
    /// Another list view, or none; a list handed in anew counts as not laid out.
    void setList(QQuickItem *list);
    ScrollAnchorRegistry *registry() const { return m_registry; }
    /// Null before `attach`.
    ReadingList *mover() const;
    FrameScheduler *frames() const { return m_frames; }

    /// `sink` hears the list's scrolling until it is removed; it must outlive its registration.
    void addSink(ScrollEventSink *sink) { m_events.addSink(sink); }
    void removeSink(ScrollEventSink *sink) { m_events.removeSink(sink); }

Q_SIGNALS:
    void listChanged();

private:
    class PlacementCanceller;

    bool reducedMotion() const;

    PositionedListController m_controller;
    ListScrollEvents m_events;
    ScrollAnchorRegistry *m_registry;
    std::unique_ptr<ListLayoutWatch> m_watch;
    std::unique_ptr<PlacementCanceller> m_canceller;
    QPointer<state::Container> m_run;
    FrameScheduler *m_frames = nullptr;
    ArrivalPlacer *m_placer = nullptr;
    std::unique_ptr<ReadingListMover> m_mover;
};

} // namespace tavoni
