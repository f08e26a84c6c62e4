#pragma once

#include "app/views/detail/script_follow.h"

#include <QPointer>
#include <QQuickItem>

#include <functional>

namespace tavoni {

class ArrivalPlacer;
class ListLayoutWatch;
class PositionedListController;
class ScrollAnchorRegistry;

/// The script tab's list as its follow moves it: rows by index through the positioned-list controller, rows by
/// segment number and subsection blocks ("sub:<id>") through the tab's anchor registry and arrival placer.
class ScriptListMover final : public ScriptFollowList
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

    explicit ScriptListMover(Parts parts);

    bool attached() const override;
    void jumpTo(int index, double alignment) override;
    QCoro::Task<> scrollOrJump(int index, double alignment) override;
    std::optional<ScrollAnchorGeometry> measureRow(qint64 segment) const override;
    void moveTo(double offset) override;
    bool glideToTop(double topPadding) override;
    void placeSubsection(qint64 subsection, int majorIndex, std::function<void()> onArrived) override;
    void cancelPlacement() override;

private:
    bool reduced() const { return m_parts.reducedMotion && m_parts.reducedMotion(); }

    Parts m_parts;
};

} // namespace tavoni
