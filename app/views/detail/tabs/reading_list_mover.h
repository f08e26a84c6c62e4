#pragma once

#include "app/views/detail/tabs/reading_list.h"

#include <QPointer>
#include <QQuickItem>

#include <functional>

namespace tavoni {

class ArrivalPlacer;
class ListLayoutWatch;
class PositionedListController;
class ScrollAnchorRegistry;

/// A reading tab's list as its follow and jumps move it: rows by index through the positioned-list controller,
/// anchors through the tab's registry and arrival placer.
class ReadingListMover final : public ReadingList
{
public:
    struct Parts
    {
        QPointer<PositionedListController> controller;
        QPointer<ListLayoutWatch> watch;
        QPointer<ScrollAnchorRegistry> registry;
        QPointer<ArrivalPlacer> placer;
        /// The tab, for the run's reduced-motion setting and the list below it.
        QPointer<QQuickItem> context;
        std::function<bool()> reducedMotion;
    };

    explicit ReadingListMover(Parts parts);

    bool attached() const override;
    void jumpTo(int index, double alignment) override;
    QCoro::Task<> scrollOrJump(int index, double alignment) override;
    std::optional<ScrollAnchorGeometry> measure(const QVariant &anchor) const override;
    void moveTo(double offset, int durationMs, const QEasingCurve &curve) override;
    bool glideToTop(double topPadding) override;
    void place(const QVariant &anchor, int index, std::function<void()> onArrived) override;
    void cancelPlacement() override;

private:
    bool reduced() const { return m_parts.reducedMotion && m_parts.reducedMotion(); }

    Parts m_parts;
};

} // namespace tavoni
